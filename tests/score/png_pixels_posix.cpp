#include <png.h>

#include "score/png_pixels.h"

namespace testing_support {

namespace {

// libpng's simplified reader, freed however the read ends.
struct PNGImage {
  PNGImage() { Image.version = PNG_IMAGE_VERSION; }
  ~PNGImage() { png_image_free(&Image); }
  PNGImage(const PNGImage&) = delete;
  PNGImage& operator=(const PNGImage&) = delete;

  png_image Image{};
};

}  // namespace

std::pair<score::Picture, base::Error> DecodePNGPixels(std::string_view file, bool alpha) {
  PNGImage png;
  const auto failed = [&] { return std::pair{score::Picture{}, base::Error::New(png.Image.message)}; };
  if (!png_image_begin_read_from_memory(&png.Image, file.data(), file.size())) return failed();
  // libpng takes a gAMA near 1/2.2 for sRGB and leaves its values alone; another exponent it brings to that.
  png.Image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  score::Picture picture{static_cast<int>(png.Image.width), static_cast<int>(png.Image.height), alpha ? 4 : 3, {}};
  picture.Bytes.resize(PNG_IMAGE_SIZE(png.Image));
  if (!png_image_finish_read(&png.Image, nullptr, picture.Bytes.data(), 0, nullptr)) return failed();
  return {std::move(picture), base::Error()};
}

}  // namespace testing_support
