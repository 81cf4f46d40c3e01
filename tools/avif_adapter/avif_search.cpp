#include "avif_adapter/avif_search.h"

#include <cstdio>

#include "avif_adapter/avif_handles.h"
#include "avif_adapter/encoder_settings.h"
#include "quality_search/picture_scorer.h"
#include "quality_search/search_and_write.h"

namespace tools {

namespace {

constexpr int kWorstQuantizer = AVIF_QUANTIZER_WORST_QUALITY;

// The quantizer that half the corpus's pictures need for a target (bench/quality.sh's photographs and PNGs,
// cropped), as levels; there their score grows by about one a quantizer step.
constexpr LevelAt kLevelForTarget[] = {{60, kWorstQuantizer - 43}, {80, kWorstQuantizer - 23}, {90, kWorstQuantizer - 6}};

}  // namespace

std::pair<std::string, base::Error> EncodeAVIF(const avifImage& image, int quantizer) {
  const AVIFEncoder encoder(avifEncoderCreate());
  if (!encoder) return {std::string(), base::Error::New("avif: out of memory")};
  ConfigureEncoder(*encoder, quantizer);
  AVIFBytes written;
  const avifResult result = avifEncoderWrite(encoder.get(), &image, written.Get());
  if (result != AVIF_RESULT_OK) {
    return {std::string(), base::Error::New(std::string("avif: ") + avifResultToString(result))};
  }
  return {std::string(reinterpret_cast<const char*>(written.Get()->data), written.Get()->size), base::Error()};
}

LevelRange QuantizerLevels(int target) { return {0, kWorstQuantizer, LevelFor(kLevelForTarget, target), 1}; }

int SearchAVIF(const avifImage& image, const std::string& input, std::size_t inputSize, const std::string& output,
               int target) {
  auto [scorer, err] = PictureScorer::ForOriginal(input);
  if (err) {
    std::fprintf(stderr, "avifenc: %s: %s\n", input.c_str(), err.Message().c_str());
    return 1;
  }
  const auto encode = [&](int level) -> std::pair<Candidate, base::Error> {
    auto [avif, encodeErr] = EncodeAVIF(image, kWorstQuantizer - level);
    if (encodeErr) return {Candidate(), encodeErr};
    auto [score, scoreErr] = scorer.Score(avif);
    return {Candidate{std::move(avif), score}, scoreErr};
  };
  return SearchAndWrite("avifenc", output, QuantizerLevels(target), target, inputSize, encode);
}

}  // namespace tools
