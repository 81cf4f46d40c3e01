#pragma once

#include "cwebp_adapter/upright.h"
#include "platform/files.h"
#include "shared/jpeg_markers.h"
#include "base/error.h"

namespace tools {

// Writes the picture upright as an uncompressed PNG (a file cwebp reads at once) into `file`, with the
// metadata where cwebp's PNG reader finds it: the ICC profile in iCCP, the EXIF block in a "Raw profile
// type exif" text (hex digits, as ImageMagick writes it) and the XMP packet in an "XML:com.adobe.xmp" text.
[[nodiscard]] base::Error WritePNGWithMetadata(const Pixels& stored, int orientation, const JPEGMetadata& metadata,
                                               platform::File& file);

}  // namespace tools
