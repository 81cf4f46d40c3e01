#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
struct RGBA {
  int R, G, B, A;
};
RGBA PixelAt(const img::Image& image, int x, int y);

// One IFD entry whose value field holds a single SHORT (left-justified, as TIFF stores it).
struct TIFFEntry {
  uint16_t Tag, Type;
  uint32_t Count;
  uint16_t Value;
};
inline constexpr uint16_t kOrientationTag = 0x0112;
inline constexpr uint16_t kShortType = 3;

// EXIF's TIFF data in byte order "II" (little-endian) or "MM" (big-endian): the header, then one IFD of
// `entries` at offset 8, then a zero next-IFD offset.
std::string EXIFTIFF(std::string_view byteOrder, const std::vector<TIFFEntry>& entries);

// The JPEG `jpeg` with an APP1 segment of `app1Data` placed right after its start-of-image marker.
std::string WithApp1(const std::string& jpeg, const std::string& app1Data);

// The JPEG `jpeg` recording EXIF orientation `orientation`, as a camera writes it.
std::string WithEXIFOrientation(const std::string& jpeg, uint16_t orientation);

}  // namespace thumbnail_testing
