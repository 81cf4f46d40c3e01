#pragma once

#include <cstdio>
#include <string>

#include <jpeglib.h>

#include "shared/picture_metadata.h"

// What the tools read from the APPn and COM markers that libjpeg keeps for a JPEGReader.
namespace tools {

// True for the markers that describe the encoding rather than the picture, which an encoder writes anew
// for its own output: the JFIF header (APP0 "JFIF") and Adobe's colour-transform marker (APP14 "Adobe").
bool IsEncodingMarker(const jpeg_marker_struct& marker);

// Reads the metadata from a marker list as libjpeg keeps it: the first EXIF APP1, the packet of the first XMP
// APP1 and the ICC profile joined from its APP2 chunks in their order (none when one is missing).
PictureMetadata ReadJPEGMetadata(const jpeg_marker_struct* markers);

}  // namespace tools
