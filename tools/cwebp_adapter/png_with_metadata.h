#pragma once

#include <string>
#include <utility>

#include "cwebp_adapter/upright.h"
#include "shared/jpeg_markers.h"
#include "base/error.h"

namespace tools {

// The picture upright as an uncompressed PNG (which cwebp reads at once), with the metadata where cwebp's
// PNG reader finds it: the ICC profile in iCCP, the EXIF block in a "Raw profile type exif" text (hex
// digits, as ImageMagick writes it) and the XMP packet in an "XML:com.adobe.xmp" text.
[[nodiscard]] std::pair<std::string, base::Error> PNGWithMetadata(const Pixels& stored, int orientation,
                                                                  const PictureMetadata& metadata);

}  // namespace tools
