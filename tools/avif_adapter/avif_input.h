#pragma once

#include <string_view>
#include <utility>

#include "avif_adapter/avif_handles.h"
#include "avif_adapter/encoder_settings.h"
#include "base/error.h"

namespace tools {

// The picture of a PNG, JPEG or still GIF as the image that becomes its AVIF: 8-bit YUV, full range, the
// BT.601 matrix, with the EXIF, XMP and ICC profile attached, and sRGB's colour numbers where no profile
// says otherwise, as avifenc sets them. A JPEG keeps its chroma resolution (JPEGPlanes); a PNG or GIF,
// drawn or photographed, keeps full chroma (4:4:4), as does anything with transparent pixels, whose alpha
// plane is kept. An animated GIF or PNG is refused. The bytes are the whole file.
//
// libavif carries the EXIF's orientation as irot and imir, which browsers and the server's decoder apply,
// the pixels staying as stored: a turned JPEG shows upright. In a PNG that orientation is shown by no one,
// zorv's decoder included, so there the EXIF is kept saying 1, and the AVIF shows as the PNG does.
// The settings are the fixed ones for what the picture is (SpeedFor).
struct AVIFInput {
  AVIFImage Image;
  EncoderSettings Settings;
};
[[nodiscard]] std::pair<AVIFInput, base::Error> ReadAVIFInput(std::string_view file);

}  // namespace tools
