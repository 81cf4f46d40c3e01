#pragma once

#include <string>

#include "img/thumbnail.h"

namespace thumbnail_testing {

// Runs ImageMagick's convert with `arguments` (a shell command tail); true on success.
bool Convert(const std::string& arguments);

// The thumbnail of path; fails the calling test on error.
img::Image Thumbnail(const std::string& path);

// Peak signal-to-noise ratio in dB of two images of one size, over their RGB samples composited on
// black; infinity for equal images.
double Psnr(const img::Image& a, const img::Image& b);

// The RGBA samples of one pixel (alpha 255 for an RGB image).
struct Rgba {
  int r, g, b, a;
};
Rgba PixelAt(const img::Image& image, int x, int y);

}  // namespace thumbnail_testing
