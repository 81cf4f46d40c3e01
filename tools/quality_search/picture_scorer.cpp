/*
 * Decodes the original once and keeps its pixels, so each Score call decodes only the candidate
 * before SSIMULACRA2 compares the two.
 */
#include "quality_search/picture_scorer.h"

#include "img/decode_image.h"
#include "score/ssimulacra2.h"
#include "shared/exec.h"

namespace tools {

namespace {

std::pair<score::Picture, base::Error> Decode(const std::string& path) {
  auto [frames, err] = img::DecodeImage(path, 1);
  if (err) return {score::Picture(), err};
  img::Image& image = frames.front();
  return {score::Picture{image.Width, image.Height, image.Channels, std::move(image.Pixels)}, base::Error()};
}

}  // namespace

std::pair<PictureScorer, base::Error> PictureScorer::ForOriginal(const std::string& path) {
  auto [original, err] = Decode(path);
  // After a failed decode the pair still holds a scorer, built around an empty picture, so callers
  // check the error before using it.
  return {PictureScorer(std::move(original)), err};
}

std::pair<double, base::Error> PictureScorer::Score(std::string_view encoded) const {
  // The decoder reads files: the encode goes to one that lives in memory.
  auto [file, fileErr] = MemoryFile::Create("candidate", encoded);
  if (fileErr) return {0, fileErr};
  // The file must stay alive until Decode has read its path.
  auto [distorted, decodeErr] = Decode(file.Path());
  if (decodeErr) return {0, decodeErr};
  return score::SSIMULACRA2(original_, distorted);
}

}  // namespace tools
