#include "img/orientation.h"

#include <cstddef>
#include <cstring>

namespace img {

namespace {

// Where the upright image's top-left pixel lies in the stored one, and how far the stored index moves
// for one step right and one step down in the upright image; all in pixels.
struct Walk {
  ptrdiff_t start;
  ptrdiff_t right;
  ptrdiff_t down;
};

Walk WalkFor(Size stored, Orientation orientation) {
  const ptrdiff_t width = stored.width;
  const ptrdiff_t last = width - 1;
  const ptrdiff_t lastRow = (stored.height - 1) * width;
  switch (orientation) {
    case Orientation::kMirror: return {last, -1, width};
    case Orientation::kRotate180: return {lastRow + last, -1, -width};
    case Orientation::kFlip: return {lastRow, 1, -width};
    case Orientation::kTranspose: return {0, width, 1};
    case Orientation::kRotate90: return {lastRow, -width, 1};
    case Orientation::kTransverse: return {lastRow + last, -width, -1};
    case Orientation::kRotate270: return {last, width, -1};
    case Orientation::kNone: break;
  }
  return {0, 1, width};
}

}  // namespace

Size OrientedSize(Size size, Orientation orientation) {
  switch (orientation) {
    case Orientation::kTranspose:
    case Orientation::kRotate90:
    case Orientation::kTransverse:
    case Orientation::kRotate270: return {size.height, size.width};
    default: return size;
  }
}

std::vector<uint8_t> OrientRgba(const std::vector<uint8_t>& rgba, Size stored, Orientation orientation) {
  const Size upright = OrientedSize(stored, orientation);
  const Walk walk = WalkFor(stored, orientation);
  std::vector<uint8_t> out(rgba.size());
  uint8_t* to = out.data();
  for (int y = 0; y < upright.height; ++y) {
    ptrdiff_t from = walk.start + y * walk.down;
    for (int x = 0; x < upright.width; ++x, from += walk.right, to += 4) {
      std::memcpy(to, &rgba[static_cast<size_t>(from) * 4], 4);
    }
  }
  return out;
}

}  // namespace img
