#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/child_process.h"

// Images made in the tests, the readers that look into the tools' outputs, and runs of the tools.
namespace tools_test {

// The colours of the four quadrants of a test picture: top left, top right, bottom left, bottom right.
struct RGB {
  int R, G, B;
};
struct Quadrants {
  RGB TopLeft, TopRight, BottomLeft, BottomRight;
};
inline constexpr Quadrants kStoredQuadrants = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};

// One APPn or COM marker: its code (0xE0 + n, 0xFE) and its data.
struct Marker {
  int Code;
  std::string Data;
  bool operator==(const Marker&) const = default;
};

// A 64x48 JPEG of kStoredQuadrants (or their grey values), 4:4:4 (or 4:2:0 with halvedChroma) at quality
// 95, with libjpeg's JFIF header and then `markers` in their order.
std::string MakeQuadrantJPEG(const std::vector<Marker>& markers, bool grey = false, bool progressive = false,
                             bool halvedChroma = false);

// A little-endian EXIF block (the TIFF structure after "Exif\0\0") with Make "ZorvCam", the orientation and
// DateTimeOriginal "2021:06:05 14:30:00" in a sub-directory.
std::string MakeEXIF(int orientation);
// Where MakeEXIF puts the orientation's 16-bit value.
inline constexpr std::size_t kEXIFOrientationOffset = 30;

// A valid ICC profile of `size` bytes for RGB ("RGB ") or grey ("GRAY") pixels, filled with one private tag.
std::string MakeICCProfile(std::size_t size, const char* colorSpace = "RGB ");

// The markers that a photo carries: EXIF with the orientation, XMP, IPTC, an ICC profile in two APP2 chunks
// and a comment.
struct PhotoMetadata {
  std::string EXIF;
  std::string XMP;
  std::string ICC;
  std::vector<Marker> Markers;  // all of the above as written, in order
};
PhotoMetadata MakePhotoMetadata(int orientation);

// The segments of a JPEG before its first scan (APPn, COM, DQT, SOFn, DHT ...), without the start marker.
std::vector<Marker> JPEGSegments(const std::string& jpeg);
// The APPn and COM markers among them.
std::vector<Marker> MetadataMarkers(const std::string& jpeg);
// The file without its APPn and COM markers: what an encoder made of the pixels.
std::string ImageDataOf(const std::string& jpeg);

// The chunks of a WebP file by their four-letter names.
std::map<std::string, std::string> RiffChunks(const std::string& webp);

// Decoded 8-bit pixels, 3 channels (RGB) or 1 (grey) or 4 (CMYK as stored).
struct Decoded {
  int Width = 0;
  int Height = 0;
  int Channels = 0;
  std::vector<uint8_t> Pixels;
};
Decoded DecodeWebp(const std::string& webp);
Decoded DecodeJPEG(const std::string& jpeg);  // as libjpeg decodes it by default: RGB, grey or CMYK

// The colour at the middle of each quadrant of an RGB picture.
Quadrants QuadrantsOf(const Decoded& image);
// True when every channel of every quadrant is within `tolerance` of the expected one.
bool Near(const Quadrants& actual, const Quadrants& expected, int tolerance);
std::string ToText(const Quadrants& quadrants);

// Runs a program with args (no shell) and returns how it went.
platform::ProcessRun RunTool(const std::string& program, const std::vector<std::string>& args);

}  // namespace tools_test
