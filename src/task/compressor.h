#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <utility>

#include "base/error.h"
#include "img/compress.h"
#include "task/option.h"

namespace task {

// One compressor run: from the image at input to the file at output.
using Compressor =
    std::function<base::Error(const std::string& input, const std::string& output, std::stop_token stop)>;

// The compressor for the option's format, or for the image's own format when the option keeps it (an
// animated PNG's own being the lossless step alone), searching for the option's target score where the
// tool can; a search that no setting satisfies ends with ErrorCannotReachTarget. It runs the given tools,
// which must outlive it. Refused before any tool runs: an unknown option format, an animation asked for as
// AVIF (ErrorAnimationAsAVIF), and a target for a format whose results this build cannot decode to score.
[[nodiscard]] std::pair<Compressor, base::Error> ChooseCompressor(const img::Tools& tools, const Option& option,
                                                                  const std::string& imageFormat, bool animated);

// True for the formats zorv compresses: "jpg", "png" and "gif".
bool IsCompressible(const std::string& format);

}  // namespace task
