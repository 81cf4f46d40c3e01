#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "cjpeg_mod/options.h"
#include "base/error.h"

namespace tools {

// Decodes the JPEG `jpeg` once and encodes its pixels again as progressive JPEG with the frame that Debian's
// djpeg piped into cjpeg -progressive with the same settings would write: grey stays grey, CMYK stays CMYK,
// YCbCr goes on without a trip through RGB. The coefficients are quantized by the trellis (quantize.h) and
// written with the smallest script (scan_search.h). Every APPn and COM marker of the input comes along in
// its order, but the JFIF and Adobe markers, which the encoder writes for its own output (the JFIF one with
// the input's pixel density). Any warning about damaged data fails. The components are quantized on threads
// of their own; everything else runs on the caller's.
[[nodiscard]] std::pair<std::string, base::Error> Transcode(std::string_view jpeg, const EncodeSettings& settings);

}  // namespace tools
