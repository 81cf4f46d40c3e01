#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "img/image.h"
#include "base/error.h"

namespace img {

// Decodes the PNG, JPEG, GIF, WebP or AVIF image at path, chosen by content, at full size to 8-bit sRGB,
// for comparing pictures: an embedded ICC profile (or an AVIF's colour description) is converted to sRGB,
// none means sRGB already; a JPEG is turned upright by its EXIF orientation; alpha stays straight. Of an
// animation, up to maxFrames frames spread evenly over it, the first among them, each as shown (laid over
// the frames before it). Images over kMaxDecodedPixels are refused. Safe from any thread.
[[nodiscard]] std::pair<std::vector<Image>, base::Error> DecodeImage(const std::string& path, int maxFrames);

// A JPEG held in memory decoded as DecodeImage decodes a JPEG file: at full size, to 8-bit sRGB, upright.
// Images over kMaxDecodedPixels are refused. Safe from any thread.
[[nodiscard]] std::pair<Image, base::Error> DecodeJPEGImage(std::string_view jpeg);

// Whether this build decodes images of `format` ("jpg", "png", "gif", "webp" or "avif"), and so can score
// results of it: every one with the libraries on Linux; on Windows, whose imaging component has no decoder
// for them, neither WebP nor AVIF.
bool DecodesFormat(std::string_view format);

// The numbers of up to `wanted` frames of `count`, spread evenly from the first: all of them when there
// are no more than wanted.
std::vector<int> SpreadFrames(int count, int wanted);

}  // namespace img
