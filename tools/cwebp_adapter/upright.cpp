#include "cwebp_adapter/upright.h"

#include <cstddef>
#include <cstring>

namespace tools {

namespace {

struct Point {
  int X;
  int Y;
};

// Where the pixel at (x, y) of the upright picture is stored. Orientation 6, for one, stores the picture
// turned a quarter anticlockwise: its top row is the stored left column, read from the bottom up.
Point StoredPoint(const Pixels& stored, int orientation, int x, int y) {
  const int right = stored.Width - 1;
  const int bottom = stored.Height - 1;
  switch (orientation) {
    case 2: return {right - x, y};
    case 3: return {right - x, bottom - y};
    case 4: return {x, bottom - y};
    case 5: return {y, x};
    case 6: return {y, bottom - x};
    case 7: return {right - y, bottom - x};
    case 8: return {right - y, x};
    default: return {x, y};
  }
}

}  // namespace

Size UprightSize(const Pixels& stored, int orientation) {
  if (orientation >= 5 && orientation <= 8) return {stored.Height, stored.Width};
  return {stored.Width, stored.Height};
}

void UprightRow(const Pixels& stored, int orientation, int y, uint8_t* row) {
  const int width = UprightSize(stored, orientation).Width;
  const auto channels = static_cast<std::size_t>(stored.Channels);
  for (int x = 0; x < width; ++x) {
    const Point from = StoredPoint(stored, orientation, x, y);
    const std::size_t at = (static_cast<std::size_t>(from.Y) * stored.Width + from.X) * channels;
    std::memcpy(row + x * channels, &stored.Data[at], channels);
  }
}

}  // namespace tools
