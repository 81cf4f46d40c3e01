#include "score/png_picture.h"

#include <png.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string_view>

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

// Whether the chunks before the image data declare a gAMA curve and no other colour space.
bool DeclaresPowerCurve(std::string_view file) {
  bool gamma = false;
  std::size_t at = 8;  // past the signature
  while (at + 8 <= file.size()) {
    const auto byte = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(file[at + i])); };
    const uint32_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    const std::string_view type = file.substr(at + 4, 4);
    if (type == "IDAT") break;
    if (type == "sRGB" || type == "iCCP") return false;
    gamma = gamma || type == "gAMA";
    at += 12 + static_cast<std::size_t>(length);
  }
  return gamma;
}

}  // namespace

std::pair<score::Picture, base::Error> ReadPNGPicture(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  const std::string file{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  PNGImage png;
  const auto failed = [&] { return std::pair{score::Picture{}, base::Error::New(path + ": " + png.Image.message)}; };
  if (!png_image_begin_read_from_memory(&png.Image, file.data(), file.size())) return failed();
  const bool alpha = (png.Image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  png.Image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  score::Picture picture{static_cast<int>(png.Image.width),
                         static_cast<int>(png.Image.height),
                         alpha ? 4 : 3,
                         {},
                         DeclaresPowerCurve(file) ? 0.45455 : 0};
  picture.Bytes.resize(PNG_IMAGE_SIZE(png.Image));
  if (!png_image_finish_read(&png.Image, nullptr, picture.Bytes.data(), 0, nullptr)) return failed();
  return {std::move(picture), base::Error()};
}

}  // namespace testing_support
