#include "img/orientation.h"

#include <cstddef>
#include <cstring>

namespace img {

namespace {

// Where the upright image's top-left pixel lies in the stored one, and how far the stored index moves
// for one step right and one step down in the upright image; all in pixels.
struct Walk {
  ptrdiff_t Start;
  ptrdiff_t Right;
  ptrdiff_t Down;
};

Walk WalkFor(Size stored, Orientation orientation) {
  const ptrdiff_t width = stored.Width;
  const ptrdiff_t last = width - 1;
  const ptrdiff_t lastRow = (stored.Height - 1) * width;
  switch (orientation) {
    case Orientation::Mirror: return {last, -1, width};
    case Orientation::Rotate180: return {lastRow + last, -1, -width};
    case Orientation::Flip: return {lastRow, 1, -width};
    case Orientation::Transpose: return {0, width, 1};
    case Orientation::Rotate90: return {lastRow, -width, 1};
    case Orientation::Transverse: return {lastRow + last, -width, -1};
    case Orientation::Rotate270: return {last, width, -1};
    case Orientation::None: break;
  }
  return {0, 1, width};
}

}  // namespace

Size OrientedSize(Size size, Orientation orientation) {
  switch (orientation) {
    case Orientation::Transpose:
    case Orientation::Rotate90:
    case Orientation::Transverse:
    case Orientation::Rotate270: return {size.Height, size.Width};
    default: return size;
  }
}

std::vector<uint8_t> OrientRGBA(const std::vector<uint8_t>& rgba, Size stored, Orientation orientation) {
  const Size upright = OrientedSize(stored, orientation);
  const Walk walk = WalkFor(stored, orientation);
  std::vector<uint8_t> out(rgba.size());
  uint8_t* to = out.data();
  for (int y = 0; y < upright.Height; ++y) {
    ptrdiff_t from = walk.Start + y * walk.Down;
    for (int x = 0; x < upright.Width; ++x, from += walk.Right, to += 4) {
      std::memcpy(to, &rgba[static_cast<size_t>(from) * 4], 4);
    }
  }
  return out;
}

}  // namespace img
