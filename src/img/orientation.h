#pragma once

#include <cstdint>
#include <vector>

#include "img/thumbnail_size.h"

namespace img {

// The turn that puts an image's stored pixels upright, numbered as the EXIF Orientation tag numbers it.
// Cameras store a portrait shot as the sensor saw it and record the turn instead of applying it.
enum class Orientation {
  None = 1,
  Mirror = 2,  // left and right exchanged
  Rotate180 = 3,
  Flip = 4,        // top and bottom exchanged
  Transpose = 5,   // mirrored across the top-left to bottom-right diagonal
  Rotate90 = 6,    // a quarter turn clockwise
  Transverse = 7,  // mirrored across the top-right to bottom-left diagonal
  Rotate270 = 8,   // a quarter turn anticlockwise
};

// The size of a `size` image once turned: width and height exchanged by the quarter turns and the
// diagonal mirrors. Turning a size twice gives it back.
Size OrientedSize(Size size, Orientation orientation);

// The packed 8-bit RGBA pixels of an image stored at `stored` size, turned upright.
std::vector<uint8_t> OrientRGBA(const std::vector<uint8_t>& rgba, Size stored, Orientation orientation);

}  // namespace img
