#pragma once

#include <string>

namespace tools {

// The metadata that WebP and AVIF files carry, as found in the input; empty where there is none.
struct PictureMetadata {
  std::string EXIF;  // the TIFF structure, without the "Exif\0\0" that a JPEG puts before it
  std::string XMP;   // the packet
  std::string ICC;   // the ICC profile
};

}  // namespace tools
