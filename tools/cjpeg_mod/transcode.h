#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "cjpeg_mod/options.h"
#include "base/error.h"

namespace tools {

// Decodes the JPEG `jpeg` once and encodes its pixels again as progressive JPEG, as Debian's djpeg piped
// into cjpeg -progressive with the same settings would: grey stays grey, CMYK stays CMYK. Every APPn and COM
// marker of the input comes along in its order, but the JFIF and Adobe markers, which the encoder writes
// for its own output (the JFIF one with the input's pixel density). Any warning about damaged data fails.
// One thread decodes while two encoders, each with a part of the scans (see ScanSplit), take the rows on
// threads of their own.
[[nodiscard]] std::pair<std::string, base::Error> Transcode(std::string_view jpeg, const EncodeSettings& settings);

}  // namespace tools
