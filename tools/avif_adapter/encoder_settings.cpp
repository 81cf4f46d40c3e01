#include "avif_adapter/encoder_settings.h"

#include <utility>

namespace tools {

namespace {

// aom's own options, as "-a key=value" gives them: quantization matrices, and the quantizer varied over the
// picture by what shows (aom's perceptual mode for still pictures). Together they take 6 % off the bytes at
// equal score on photographs (bench/quality.sh's, cropped), at no cost in time.
constexpr std::pair<const char*, const char*> kAOMOptions[] = {{"enable-qm", "1"}, {"deltaq-mode", "3"}};

}  // namespace

int SpeedFor(bool photograph) { return photograph ? 6 : 5; }

std::vector<std::string> AvifencOptions(const EncoderSettings& settings) {
  const std::string quantizer = std::to_string(settings.Quantizer);
  std::vector<std::string> options = {"-j",    "1",       "-c",    "aom",    "-s", std::to_string(settings.Speed),
                                      "--min", quantizer, "--max", quantizer};
  for (const auto& [key, value] : kAOMOptions) {
    options.insert(options.end(), {"-a", std::string(key) + "=" + value});
  }
  return options;
}

void ConfigureEncoder(avifEncoder& encoder, const EncoderSettings& settings) {
  encoder.maxThreads = 1;
  encoder.codecChoice = AVIF_CODEC_CHOICE_AOM;
  encoder.speed = settings.Speed;
  encoder.minQuantizer = settings.Quantizer;
  encoder.maxQuantizer = settings.Quantizer;
  encoder.minQuantizerAlpha = AVIF_QUANTIZER_LOSSLESS;
  encoder.maxQuantizerAlpha = AVIF_QUANTIZER_LOSSLESS;
  for (const auto& [key, value] : kAOMOptions) {
    avifEncoderSetCodecSpecificOption(&encoder, key, value);
  }
}

}  // namespace tools
