/*
 * Searches for an encode of a JPEG that meets a target score, by encoding candidates, decoding
 * them again and scoring the result. TranscodeToTarget decodes the input twice, once as the
 * encoder's source and once as the scoring reference, and hands SearchQuality two callbacks, each
 * backed by a Trial. A Trial holds back its first error, which is looked at after the search, and
 * the full-size one keeps its outputs so that the winner needs no second encode.
 */
#include "cjpeg_mod/target_transcode.h"

#include <map>

#include "cjpeg_mod/picture_encoder.h"
#include "cjpeg_mod/preview_picture.h"
#include "cjpeg_mod/quality_search.h"
#include "cjpeg_mod/source_picture.h"
#include "img/decode_image.h"
#include "score/ssimulacra2.h"

namespace tools {

namespace {

EncodeSettings SettingsFor(const EncodeSettings& settings, const Candidate& candidate, bool chromaChoice) {
  EncodeSettings s = settings;
  s.Quality = candidate.Quality;
  // Without a chroma choice the candidate's HalfChroma is ignored and the caller's sampling
  // stands.
  if (chromaChoice) s.Sampling = candidate.HalfChroma ? std::vector{std::pair(2, 2)} : std::vector{std::pair(1, 1)};
  return s;
}

std::pair<score::Picture, base::Error> DecodeForScore(std::string_view jpeg) {
  auto [image, err] = img::DecodeJPEGImage(jpeg);
  if (err) return {{}, err};
  return {score::Picture{image.Width, image.Height, image.Channels, std::move(image.Pixels), 0}, {}};
}

// Encodes candidates of one picture and scores them against its reference pixels; the first error stops
// every encode after it.
class Trial {
 public:
  Trial(const SourcePicture& picture, score::Picture reference, const EncodeSettings& settings, bool chromaChoice)
      : encoder_(picture), reference_(std::move(reference)), settings_(settings), chromaChoice_(chromaChoice) {}

  Outcome Try(const Candidate& candidate) {
    if (error_) return {};
    auto [jpeg, err] = encoder_.Encode(SettingsFor(settings_, candidate, chromaChoice_));
    // An error from any step is passed down the chain, so the later steps are skipped and one
    // check below catches all of them.
    auto [decoded, decodeErr] = err ? std::pair(score::Picture(), err) : DecodeForScore(jpeg);
    auto [score, scoreErr] = decodeErr ? std::pair(0.0, decodeErr) : score::SSIMULACRA2(reference_, decoded);
    if (scoreErr) {
      error_ = scoreErr;
      return {};
    }
    const Outcome outcome{score, static_cast<double>(jpeg.size())};
    if (keep_) written_[{candidate.Quality, candidate.HalfChroma}] = std::move(jpeg);
    return outcome;
  }

  void KeepOutputs() { keep_ = true; }
  const base::Error& Error() const { return error_; }
  // Moves the bytes out, so it works once per candidate; one that was never kept yields an empty
  // string.
  std::string Take(const Candidate& candidate) {
    return std::move(written_[{candidate.Quality, candidate.HalfChroma}]);
  }

 private:
  PictureEncoder encoder_;
  score::Picture reference_;
  const EncodeSettings& settings_;
  bool chromaChoice_;
  bool keep_ = false;
  base::Error error_;
  std::map<std::pair<int, bool>, std::string> written_;
};

}  // namespace

std::pair<std::optional<std::string>, base::Error> TranscodeToTarget(std::string_view jpeg,
                                                                     const EncodeSettings& settings, double target) {
  auto [picture, err] = DecodeSource(jpeg);
  if (err) return {std::nullopt, err};
  auto [reference, referenceErr] = DecodeForScore(jpeg);
  if (referenceErr) return {std::nullopt, referenceErr};
  const bool chromaChoice = picture.Pixels == JCS_YCbCr;
  const std::optional<SourcePicture> sample = PreviewOf(picture);
  Trial whole(picture, std::move(reference), settings, chromaChoice);
  // Has to come before the search, since Try stores bytes only while this is set.
  whole.KeepOutputs();
  std::optional<Trial> preview;
  if (sample) preview.emplace(*sample, RGBOf(*sample), settings, chromaChoice);
  // With no preview, both callbacks share the full-size trial, along with its error and its kept
  // outputs.
  Trial& previewTrial = preview ? *preview : whole;

  SearchPlan plan;
  plan.Target = target;
  plan.ChromaChoice = chromaChoice;
  plan.InputBytes = static_cast<double>(jpeg.size());
  const SearchResult result = SearchQuality(
      plan, [&](const Candidate& c) { return previewTrial.Try(c); }, [&](const Candidate& c) { return whole.Try(c); });
  // The callbacks can return only an Outcome, and a failed Try gives an empty one, so the search
  // result means nothing until both errors are ruled out.
  for (const Trial* trial : {&whole, &previewTrial}) {
    if (trial->Error()) return {std::nullopt, trial->Error()};
  }
  if (!result.Winner) return {std::nullopt, {}};
  return {whole.Take(*result.Winner), {}};
}

}  // namespace tools
