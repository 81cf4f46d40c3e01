#pragma once

#include <cstdint>
#include <vector>

namespace img {

// An 8-bit sRGB image in memory, rows top to bottom, pixels packed: RGB (channels 3) or RGBA (channels
// 4, alpha straight, not premultiplied).
struct Image {
  int Width = 0;
  int Height = 0;
  int Channels = 3;
  std::vector<uint8_t> Pixels;
};

// The image of `rgba` (width x height packed RGBA pixels): kept as RGBA when keepAlpha, its alpha
// dropped otherwise.
Image ImageFromRGBA(int width, int height, std::vector<uint8_t> rgba, bool keepAlpha);

// True when some pixel of the packed RGBA pixels is not opaque.
bool HasTransparency(const std::vector<uint8_t>& rgba);

}  // namespace img
