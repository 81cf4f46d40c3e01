#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"

namespace img {

// An 8-bit image in memory, rows top to bottom, pixels packed: RGB (channels 3) or RGBA (channels 4).
struct Image {
  int Width = 0;
  int Height = 0;
  int Channels = 3;
  std::vector<uint8_t> Pixels;
};

// Decodes the PNG, JPEG or GIF (first frame) at path, chosen by content, and shrinks it to fit in
// 400x400 with the Mitchell-Netravali filter; smaller images are returned at their own size.
[[nodiscard]] std::pair<Image, base::Error> MakeThumbnail(const std::string& path);

// The PNG encoding of image.
[[nodiscard]] std::pair<std::string, base::Error> PNGImageToBytes(const Image& image);

}  // namespace img
