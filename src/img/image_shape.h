#pragma once

#include <string>
#include <utility>

#include "base/error.h"

namespace img {

// What an image file shows, read from its headers and frame structure without decoding a pixel: its
// format ("png", "jpg", "gif", "webp", "avif"), its size as displayed (a JPEG's EXIF orientation 5 to 8
// exchanges width and height, as an AVIF's quarter-turn rotation does) and its number of frames (1 for a
// still image).
struct ImageShape {
  std::string Format;
  int Width = 0;
  int Height = 0;
  int Frames = 1;
  bool operator==(const ImageShape&) const = default;
};

// The shape of the image file at path, chosen by its content. A file of another kind, or one that is
// damaged or cut short, gives an error naming the format ("png: ...", "gif: ..."). Safe from any thread.
[[nodiscard]] std::pair<ImageShape, base::Error> ReadImageShape(const std::string& path);

}  // namespace img
