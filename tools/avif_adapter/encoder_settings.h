#pragma once

#include <string>
#include <vector>

#include <avif/avif.h>

// How zorv's AVIF files are encoded, written once for both ways they are made: by avifenc, from its options,
// and by the search, through libavif's encoder.
namespace tools {

// The colour quantizer (0 best to 63 worst) of the fixed settings.
inline constexpr int kFixedQuantizer = 30;

// avifenc's options for an encode at `quantizer`: aom at our speed, one thread, with its quantization
// matrices and perceptual quantization on; alpha, as avifenc does by default, lossless.
std::vector<std::string> AvifencOptions(int quantizer);

// The same settings on libavif's encoder.
void ConfigureEncoder(avifEncoder& encoder, int quantizer);

}  // namespace tools
