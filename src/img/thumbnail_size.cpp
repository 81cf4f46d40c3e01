/*
 * Limits width first, then height, scaling the other edge each time with truncating 64-bit
 * division.
 */
#include "img/thumbnail_size.h"

#include <algorithm>
#include <cstdint>

namespace img {

namespace {

int ScaleDown(int value, int numerator, int denominator) {
  int64_t scaled = int64_t{value} * numerator / denominator;
  // For a 5000x3 strip, 3 * 400 / 5000 truncates to 0 and is raised to 1.
  return static_cast<int>(std::max<int64_t>(scaled, 1));
}

}  // namespace

Size ThumbnailSize(int width, int height) {
  Size size{width, height};
  if (size.Width > kThumbnailEdge) {
    size.Height = ScaleDown(size.Height, kThumbnailEdge, size.Width);
    size.Width = kThumbnailEdge;
  }
  // A tall image needs this second step: 3000x4000 is 400x533 after the first, then 300x400.
  if (size.Height > kThumbnailEdge) {
    size.Width = ScaleDown(size.Width, kThumbnailEdge, size.Height);
    size.Height = kThumbnailEdge;
  }
  return size;
}

}  // namespace img
