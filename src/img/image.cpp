/*
 * Packs RGBA pixels into an Image and tests whether their alpha is used.
 */
#include "img/image.h"

#include <cstring>
#include <utility>

namespace img {

Image ImageFromRGBA(int width, int height, std::vector<uint8_t> rgba, bool keepAlpha) {
  Image image{width, height, keepAlpha ? 4 : 3, {}};
  if (keepAlpha) {
    image.Pixels = std::move(rgba);
    return image;
  }
  const size_t count = static_cast<size_t>(width) * height;
  image.Pixels.resize(count * 3);
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(&image.Pixels[i * 3], &rgba[i * 4], 3);
  }
  return image;
}

bool HasTransparency(const std::vector<uint8_t>& rgba) {
  // ANDing leaves 255 only if every alpha is 255; a single 254 makes it 254. No pixels count as
  // opaque.
  uint8_t all = 255;
  for (size_t i = 3; i < rgba.size(); i += 4) {
    all &= rgba[i];
  }
  return all != 255;
}

}  // namespace img
