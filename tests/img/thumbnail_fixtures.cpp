#include "img/thumbnail_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "img/exif_orientation.h"

namespace thumbnail_testing {

bool Convert(const std::string& arguments) { return std::system(("convert " + arguments).c_str()) == 0; }

img::Image Thumbnail(const std::string& path) {
  auto [image, error] = img::MakeThumbnail(path);
  EXPECT_TRUE(error.ok()) << path << ": " << error.message();
  return image;
}

Rgba PixelAt(const img::Image& image, int x, int y) {
  const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * image.channels];
  return {p[0], p[1], p[2], image.channels == 4 ? p[3] : 255};
}

namespace {

void Append(std::string& out, uint32_t value, int bytes, bool bigEndian) {
  for (int i = 0; i < bytes; ++i) {
    const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
    out += static_cast<char>(value >> shift);
  }
}

}  // namespace

std::string ExifTiff(std::string_view byteOrder, const std::vector<TiffEntry>& entries) {
  const bool big = byteOrder == "MM";
  std::string tiff(byteOrder);
  Append(tiff, 42, 2, big);
  Append(tiff, 8, 4, big);
  Append(tiff, static_cast<uint32_t>(entries.size()), 2, big);
  for (const TiffEntry& entry : entries) {
    Append(tiff, entry.tag, 2, big);
    Append(tiff, entry.type, 2, big);
    Append(tiff, entry.count, 4, big);
    Append(tiff, entry.value, 2, big);
    Append(tiff, 0, 2, big);
  }
  Append(tiff, 0, 4, big);
  return tiff;
}

std::string WithApp1(const std::string& jpeg, const std::string& app1Data) {
  std::string segment = "\xff\xe1";
  Append(segment, static_cast<uint32_t>(app1Data.size() + 2), 2, true);
  return jpeg.substr(0, 2) + segment + app1Data + jpeg.substr(2);
}

std::string WithExifOrientation(const std::string& jpeg, uint16_t orientation) {
  // Make and model come first, as in a camera's file, so the tag is not simply the first entry.
  const std::string tiff =
      ExifTiff("MM", {{0x010f, 2, 4, 0}, {0x0110, 2, 4, 0}, {kOrientationTag, kShortType, 1, orientation}});
  return WithApp1(jpeg, std::string(img::kExifHeader) + tiff);
}

double Psnr(const img::Image& a, const img::Image& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  double squares = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const Rgba p = PixelAt(a, x, y);
      const Rgba q = PixelAt(b, x, y);
      const int ps[] = {p.r * p.a, p.g * p.a, p.b * p.a};
      const int qs[] = {q.r * q.a, q.g * q.a, q.b * q.a};
      for (int c = 0; c < 3; ++c) {
        const double d = (ps[c] - qs[c]) / 255.0;
        squares += d * d;
      }
    }
  }
  const double mean = squares / (3.0 * a.width * a.height);
  return mean == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(255.0 * 255.0 / mean);
}

}  // namespace thumbnail_testing
