#pragma once

#include <string_view>

#include "img/orientation.h"

namespace img {

// What a JPEG APP1 segment holding EXIF data starts with; the TIFF data follows it.
inline constexpr std::string_view kEXIFHeader{"Exif\0\0", 6};

// The Orientation tag (0x0112, one SHORT) of the first IFD in `tiff`, EXIF's TIFF data in either byte
// order. The bytes come from the file and are trusted in nothing: a damaged header, an offset out of
// range, a missing tag or a value outside 1..8 all give Orientation::None.
Orientation EXIFOrientation(std::string_view tiff);

}  // namespace img
