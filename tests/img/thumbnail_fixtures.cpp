#include "img/thumbnail_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace thumbnail_testing {

bool Convert(const std::string& arguments) {
  return std::system(("convert " + arguments).c_str()) == 0;
}

img::Image Thumbnail(const std::string& path) {
  auto [image, error] = img::MakeThumbnail(path);
  EXPECT_TRUE(error.ok()) << path << ": " << error.message();
  return image;
}

Rgba PixelAt(const img::Image& image, int x, int y) {
  const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * image.channels];
  return {p[0], p[1], p[2], image.channels == 4 ? p[3] : 255};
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
