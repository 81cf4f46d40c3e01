#pragma once

#include <string>
#include <utility>

#include "img/image.h"
#include "base/error.h"

namespace img {

// Decodes the PNG, JPEG or GIF (first frame) at path, chosen by content, and shrinks it to fit in
// 400x400 with the Mitchell-Netravali filter; smaller images are returned at their own size. An embedded
// ICC profile (JPEG APP2, PNG iCCP) is converted to sRGB, after the shrink; without one the pixels are
// taken as sRGB.
[[nodiscard]] std::pair<Image, base::Error> MakeThumbnail(const std::string& path);

// The PNG encoding of image.
[[nodiscard]] std::pair<std::string, base::Error> PNGImageToBytes(const Image& image);

}  // namespace img
