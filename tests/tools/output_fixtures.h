#pragma once

#include <string>

#include <avif/avif.h>

#include "tools/tool_fixtures.h"

// The pictures and readers of the tests of the AVIF adapter and of the searches: a GIF with metadata, and
// the tools' outputs as the server and browsers see them.
namespace tools_test {

// A 64x48 still GIF of kStoredQuadrants with an XMP packet and an ICC profile in the application
// extensions that carry them ("XMP DataXMP", stored raw as XMP wants, and "ICCRGBG1012").
std::string MakeQuadrantGIF(const std::string& xmp, const std::string& icc);

// The file at path decoded as the server decodes an image for its score: upright, in sRGB, RGB or RGBA.
Decoded DecodeAsServer(const std::string& path);
// The score the server gives the file at `distorted` as a result made from the one at `original`.
double ServerScore(const std::string& original, const std::string& distorted);

// What an AVIF file says of its picture, read by libavif without decoding the pixels.
struct AVIFFile {
  int Width = 0;  // as stored
  int Height = 0;
  avifPixelFormat Chroma = AVIF_PIXEL_FORMAT_NONE;
  bool Alpha = false;
  int Rotation = -1;  // irot's quarter turns, -1 without one
  int Mirror = -1;    // imir's mode, -1 without one
  std::string EXIF;
  std::string XMP;
  std::string ICC;
};
AVIFFile ReadAVIF(const std::string& avif);

}  // namespace tools_test
