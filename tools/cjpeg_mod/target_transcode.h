#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "cjpeg_mod/options.h"

namespace tools {

// Decodes the JPEG `jpeg` once and encodes it again as small as it can while its SSIMULACRA2 score,
// against the input decoded upright and colour-managed as zorv scores it, is at least `target`: the quality
// and, for YCbCr, 4:2:0 against 4:4:4 chroma are searched (quality_search.h), the settings' tables and
// other choices kept. Nullopt when no encode both reaches the target and is smaller than the input.
[[nodiscard]] std::pair<std::optional<std::string>, base::Error> TranscodeToTarget(std::string_view jpeg,
                                                                                   const EncodeSettings& settings,
                                                                                   double target);

}  // namespace tools
