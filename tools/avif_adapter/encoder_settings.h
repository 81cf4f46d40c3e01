#pragma once

#include <string>
#include <vector>

#include <avif/avif.h>

// How zorv's AVIF files are encoded, written once for both ways they are made: by avifenc, from its options,
// and by the search, through libavif's encoder.
namespace tools {

// The colour quantizer (0 best to 63 worst) of the fixed settings.
inline constexpr int kFixedQuantizer = 30;

// aom's speed (0 slowest to 10) for a picture: 6 for photographs, which arrive as JPEGs; 5 for what comes
// as PNG or GIF, drawn or rendered, whose smooth gradients and flat areas cost a quarter more bytes at the
// same score at speed 6, and twice the time at 5 (bench/quality.sh).
int SpeedFor(bool photograph);

// How one picture is encoded: its speed, and the quantizer, which the search varies.
struct EncoderSettings {
  int Speed = 6;
  int Quantizer = kFixedQuantizer;
};

// avifenc's options for an encode: aom at the speed and quantizer, one thread, with its quantization
// matrices and perceptual quantization on; alpha, as avifenc does by default, lossless.
std::vector<std::string> AvifencOptions(const EncoderSettings& settings);

// The same settings on libavif's encoder.
void ConfigureEncoder(avifEncoder& encoder, const EncoderSettings& settings);

}  // namespace tools
