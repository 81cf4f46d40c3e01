#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "cjpeg_mod/options.h"

namespace tools {

// Decodes the JPEG `jpeg` once and encodes its pixels again with the settings (picture_encoder.h). Any
// warning about damaged data fails.
[[nodiscard]] std::pair<std::string, base::Error> Transcode(std::string_view jpeg, const EncodeSettings& settings);

}  // namespace tools
