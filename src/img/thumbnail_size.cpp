#include "img/thumbnail_size.h"

#include <algorithm>
#include <cstdint>

namespace img {

namespace {

int ScaleDown(int value, int numerator, int denominator) {
  int64_t scaled = int64_t{value} * numerator / denominator;
  return static_cast<int>(std::max<int64_t>(scaled, 1));
}

}  // namespace

Size ThumbnailSize(int width, int height) {
  Size size{width, height};
  if (size.width > kThumbnailEdge) {
    size.height = ScaleDown(size.height, kThumbnailEdge, size.width);
    size.width = kThumbnailEdge;
  }
  if (size.height > kThumbnailEdge) {
    size.width = ScaleDown(size.width, kThumbnailEdge, size.height);
    size.height = kThumbnailEdge;
  }
  return size;
}

}  // namespace img
