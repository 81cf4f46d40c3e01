#pragma once

#include <string_view>
#include <utility>

#include "base/error.h"
#include "shared/picture_metadata.h"
#include "shared/pixels.h"

namespace tools {

// How the PNG's samples become 8-bit values: as stored (16-bit samples rounded), or as cwebp's reader makes
// them (16-bit samples cut to their high byte, and a gAMA or sRGB chunk's gamma corrected to a 2.2 display),
// so that an encode from them matches cwebp's own.
enum class PNGValues { AsStored, AsCwebpReadsThem };

// A PNG decoded to 8-bit RGB, or RGBA when it has an alpha channel or a transparent colour, with its
// metadata: the iCCP profile, the EXIF of an eXIf chunk or of ImageMagick's "Raw profile type exif" (or
// "APP1") text, and the XMP of an "XML:com.adobe.xmp" or "Raw profile type xmp" text. Of an animated PNG,
// the default image. The bytes are the whole file.
struct DecodedPNG {
  Pixels Picture;
  PictureMetadata Metadata;
};
[[nodiscard]] std::pair<DecodedPNG, base::Error> ReadPNG(std::string_view png, PNGValues values);

}  // namespace tools
