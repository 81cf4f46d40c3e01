#pragma once

#include <cstdint>
#include <vector>

namespace tools {

// Decoded 8-bit pixels, rows top to bottom, `Channels` bytes a pixel: 1 grey, 3 RGB, 4 RGBA (alpha straight).
struct Pixels {
  int Width = 0;
  int Height = 0;
  int Channels = 3;
  std::vector<uint8_t> Data;
};

}  // namespace tools
