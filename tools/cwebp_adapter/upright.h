#pragma once

#include <cstdint>
#include <vector>

namespace tools {

// Decoded 8-bit pixels, rows top to bottom, `channels` bytes a pixel (1 grey, 3 RGB).
struct Pixels {
  int Width = 0;
  int Height = 0;
  int Channels = 3;
  std::vector<uint8_t> Data;
};

// The size of the picture upright: width and height change places for orientations 5 to 8.
struct Size {
  int Width = 0;
  int Height = 0;
};
Size UprightSize(const Pixels& stored, int orientation);

// Fills `row` with row y of the picture upright, as it shows when `stored` is turned and mirrored as its
// EXIF orientation (1 to 8) says.
void UprightRow(const Pixels& stored, int orientation, int y, uint8_t* row);

}  // namespace tools
