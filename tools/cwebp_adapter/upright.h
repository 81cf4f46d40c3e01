#pragma once

#include <cstdint>

#include "shared/pixels.h"

namespace tools {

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
