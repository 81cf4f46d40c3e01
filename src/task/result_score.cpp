/*
 * Decodes both files to at most the same number of frames, scores them pair by pair and keeps the
 * lowest, so one bad frame decides for a whole animation.
 */
#include "task/result_score.h"

#include <algorithm>
#include <vector>

#include "img/decode_image.h"
#include "score/ssimulacra2.h"

namespace task {

namespace {

score::Picture PictureOf(img::Image&& frame) {
  return {.Width = frame.Width, .Height = frame.Height, .Channels = frame.Channels, .Bytes = std::move(frame.Pixels)};
}

std::pair<double, base::Error> ScoreFrame(img::Image&& original, img::Image&& distorted) {
  if (original.Channels == distorted.Channels && original.Pixels == distorted.Pixels) return {100.0, {}};
  // Both frames are moved on, so neither may be read after this.
  return score::SSIMULACRA2(PictureOf(std::move(original)), PictureOf(std::move(distorted)));
}

}  // namespace

std::pair<double, base::Error> ScoreResult(const std::string& image, const std::string& result) {
  auto [originals, originalErr] = img::DecodeImage(image, kScoredFrames);
  if (originalErr) return {0, base::Error::New("the image cannot be decoded: " + originalErr.Message())};
  auto [results, resultErr] = img::DecodeImage(result, kScoredFrames);
  if (resultErr) return {0, base::Error::New("the result cannot be decoded: " + resultErr.Message())};
  // Frames are paired by index: with fewer results than originals the loop would read past the
  // end.
  if (originals.size() != results.size()) return {0, base::Error::New("the result shows another number of frames")};
  // Frame scores of 97, 81 and 90 give 81; a negative score stands as the lowest too.
  double lowest = 100;
  for (std::size_t i = 0; i < originals.size(); ++i) {
    auto [frameScore, err] = ScoreFrame(std::move(originals[i]), std::move(results[i]));
    if (err) return {0, err};
    lowest = std::min(lowest, frameScore);
  }
  return {lowest, {}};
}

}  // namespace task
