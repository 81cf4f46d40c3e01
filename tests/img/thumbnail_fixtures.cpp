/*
 * Makes pictures and EXIF data for the thumbnail tests and measures how far two images differ.
 * Convert writes a picture through the shell and Thumbnail decodes it; PixelAt then reads single
 * pixels, and Psnr is built on it. WithEXIFOrientation has EXIFTIFF lay out the tags and WithApp1
 * put them into a JPEG.
 */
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
  // EXPECT, since ASSERT cannot be used in a function that returns a value; the caller gets the
  // image even after a failure.
  EXPECT_TRUE(error.Ok()) << path << ": " << error.Message();
  return image;
}

RGBA PixelAt(const img::Image& image, int x, int y) {
  const uint8_t* p = &image.Pixels[(static_cast<size_t>(y) * image.Width + x) * image.Channels];
  return {p[0], p[1], p[2], image.Channels == 4 ? p[3] : 255};
}

namespace {

void Append(std::string& out, uint32_t value, int bytes, bool bigEndian) {
  for (int i = 0; i < bytes; ++i) {
    // 42 in two bytes becomes 00 2A big-endian and 2A 00 little-endian.
    const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
    out += static_cast<char>(value >> shift);
  }
}

}  // namespace

std::string EXIFTIFF(std::string_view byteOrder, const std::vector<TIFFEntry>& entries) {
  const bool big = byteOrder == "MM";
  std::string tiff(byteOrder);
  Append(tiff, 42, 2, big);
  Append(tiff, 8, 4, big);
  Append(tiff, static_cast<uint32_t>(entries.size()), 2, big);
  for (const TIFFEntry& entry : entries) {
    Append(tiff, entry.Tag, 2, big);
    Append(tiff, entry.Type, 2, big);
    Append(tiff, entry.Count, 4, big);
    Append(tiff, entry.Value, 2, big);
    // Fills up the four-byte value field, so that an entry takes 12 bytes.
    Append(tiff, 0, 2, big);
  }
  Append(tiff, 0, 4, big);
  return tiff;
}

std::string WithApp1(const std::string& jpeg, const std::string& app1Data) {
  std::string segment = "\xff\xe1";
  // The segment length counts its own two bytes but not the marker.
  Append(segment, static_cast<uint32_t>(app1Data.size() + 2), 2, true);
  return jpeg.substr(0, 2) + segment + app1Data + jpeg.substr(2);
}

std::string WithEXIFOrientation(const std::string& jpeg, uint16_t orientation) {
  // Make and model come first, as in a camera's file, so the tag is not simply the first entry.
  const std::string tiff =
      EXIFTIFF("MM", {{0x010f, 2, 4, 0}, {0x0110, 2, 4, 0}, {kOrientationTag, kShortType, 1, orientation}});
  return WithApp1(jpeg, std::string(img::kEXIFHeader) + tiff);
}

double Psnr(const img::Image& a, const img::Image& b) {
  EXPECT_EQ(a.Width, b.Width);
  EXPECT_EQ(a.Height, b.Height);
  double squares = 0;
  for (int y = 0; y < a.Height; ++y) {
    for (int x = 0; x < a.Width; ++x) {
      const RGBA p = PixelAt(a, x, y);
      const RGBA q = PixelAt(b, x, y);
      const int ps[] = {p.R * p.A, p.G * p.A, p.B * p.A};
      const int qs[] = {q.R * q.A, q.G * q.A, q.B * q.A};
      for (int c = 0; c < 3; ++c) {
        // Samples are weighted by alpha, so colour under full transparency does not count;
        // dividing by 255 returns to the 0 to 255 scale.
        const double d = (ps[c] - qs[c]) / 255.0;
        squares += d * d;
      }
    }
  }
  const double mean = squares / (3.0 * a.Width * a.Height);
  // Equal images would divide by zero. For opaque images, a difference of 1 in every sample gives
  // a mean of 1 and about 48.1 dB.
  return mean == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(255.0 * 255.0 / mean);
}

}  // namespace thumbnail_testing
