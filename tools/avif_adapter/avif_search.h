#pragma once

#include <cstddef>
#include <string>

#include <avif/avif.h>

#include "avif_adapter/avif_input.h"
#include "avif_adapter/encoder_settings.h"
#include "quality_search/level_search.h"

namespace tools {

// The AVIF of `image` with these settings, encoded by libavif in memory: the same file avifenc writes from
// the same image and settings.
[[nodiscard]] std::pair<std::string, base::Error> EncodeAVIF(const avifImage& image, const EncoderSettings& settings);

// The levels of the search: level L is quantizer 63 - L, so that bytes and score grow with the level; the
// first probe is the quantizer that half the pictures need for the target.
LevelRange QuantizerLevels(int target);

// avifenc -target N: the smallest AVIF of the picture (read from the file at `input`, of `inputSize` bytes),
// at its speed, whose score reaches the target, written to `output`; returns the exit status
// (SearchAndWrite's).
int SearchAVIF(const AVIFInput& picture, const std::string& input, std::size_t inputSize, const std::string& output,
               int target);

}  // namespace tools
