#pragma once

#include <cstdio>
#include <string>

#include <jpeglib.h>

// What the tools read from the APPn and COM markers that libjpeg keeps for a JPEGReader.
namespace tools {

// True for the markers that describe the encoding rather than the picture, which an encoder writes anew
// for its own output: the JFIF header (APP0 "JFIF") and Adobe's colour-transform marker (APP14 "Adobe").
bool IsEncodingMarker(const jpeg_marker_struct& marker);

// The metadata that a WebP file carries too, as found in a JPEG's markers; empty where there is none.
struct JPEGMetadata {
  std::string EXIF;  // the TIFF structure of the first EXIF APP1, without the "Exif\0\0" before it
  std::string XMP;   // the packet of the first XMP APP1
  std::string ICC;   // the ICC profile, joined from its APP2 chunks in their order; empty when one is missing
};

// Reads the metadata from a marker list as libjpeg keeps it.
JPEGMetadata ReadJPEGMetadata(const jpeg_marker_struct* markers);

}  // namespace tools
