#include "avif_adapter/avif_search.h"

#include "avif_adapter/avif_handles.h"
#include "quality_search/search_and_write.h"

namespace tools {

namespace {

constexpr int kWorstQuantizer = AVIF_QUANTIZER_WORST_QUALITY;

// The quantizer that half the corpus's pictures need for a target (bench/quality.sh's photographs and PNGs,
// cropped), as levels; there their score grows by about one a quantizer step.
constexpr LevelAt kLevelForTarget[] = {
    {60, kWorstQuantizer - 43}, {80, kWorstQuantizer - 23}, {90, kWorstQuantizer - 6}};

}  // namespace

std::pair<std::string, base::Error> EncodeAVIF(const avifImage& image, const EncoderSettings& settings) {
  const AVIFEncoder encoder(avifEncoderCreate());
  if (!encoder) return {std::string(), base::Error::New("avif: out of memory")};
  ConfigureEncoder(*encoder, settings);
  AVIFBytes written;
  const avifResult result = avifEncoderWrite(encoder.get(), &image, written.Get());
  if (result != AVIF_RESULT_OK) {
    return {std::string(), base::Error::New(std::string("avif: ") + avifResultToString(result))};
  }
  return {std::string(reinterpret_cast<const char*>(written.Get()->data), written.Get()->size), base::Error()};
}

LevelRange QuantizerLevels(int target) { return {0, kWorstQuantizer, LevelFor(kLevelForTarget, target), 1}; }

int SearchAVIF(const AVIFInput& picture, const std::string& input, std::size_t inputSize, const std::string& output,
               int target) {
  return SearchAndWrite("avifenc", input, inputSize, output, QuantizerLevels(target), target, [&](int level) {
    return EncodeAVIF(*picture.Image, {picture.Settings.Speed, kWorstQuantizer - level});
  });
}

}  // namespace tools
