#pragma once

#include <cstddef>
#include <string>

#include <avif/avif.h>

#include "quality_search/quality_search.h"

namespace tools {

// The AVIF of `image` at `quantizer` with the fixed settings' other choices, encoded by libavif in memory:
// the same file avifenc writes from the same image.
[[nodiscard]] std::pair<std::string, base::Error> EncodeAVIF(const avifImage& image, int quantizer);

// The levels of the search: level L is quantizer 63 - L, so that bytes and score grow with the level; the
// first probe is the quantizer that half the pictures need for the target.
LevelRange QuantizerLevels(int target);

// avifenc -target N: the smallest AVIF of `image` (read from the file at `input`, of `inputSize` bytes)
// whose score reaches the target, written to `output`; returns the exit status (SearchAndWrite's).
int SearchAVIF(const avifImage& image, const std::string& input, std::size_t inputSize, const std::string& output,
               int target);

}  // namespace tools
