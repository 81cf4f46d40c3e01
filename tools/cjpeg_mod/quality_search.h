#pragma once

#include <functional>
#include <optional>

namespace tools {

// One encoding to try: a quality, and whether the chroma is halved both ways (4:2:0) or kept (4:4:4).
struct Candidate {
  int Quality = 0;
  bool HalfChroma = false;
  bool operator==(const Candidate&) const = default;
};

// What an encode of a candidate gave.
struct Outcome {
  double Score = 0;
  double Bytes = 0;
};

// The search for the smallest encoding whose score reaches a target, in at most kMaxEncodes encodes. A
// preview (a sample of the picture, cheap to encode and score) is tried first: both chroma choices at one
// quality, then the cheaper one again nearer the target, to find the quality that reaches it and the chroma
// that gets there in fewer bytes; then the whole picture is encoded there and scored, and the quality is
// corrected by what its score missed or overshot, until one reaches the target close enough or the encodes
// run out. Pure: the encodes are the caller's.
struct SearchPlan {
  static constexpr int kMaxEncodes = 7;
  double Target = 0;
  bool ChromaChoice = true;  // false: the given chroma only (grey and CMYK have none to halve)
  double InputBytes = 0;     // a winner must be smaller
  double Margin = 1.0;       // aimed above the target on the preview, which tends to score higher than the whole
};

// The smallest whole-picture encode that reaches the target and is smaller than the input, or none.
struct SearchResult {
  std::optional<Candidate> Winner;
  int Encodes = 0;  // previews included
};

using Encode = std::function<Outcome(const Candidate&)>;

// `preview` encodes and scores a candidate on the sample, `whole` on the picture, keeping what it wrote
// for the winner.
SearchResult SearchQuality(const SearchPlan& plan, const Encode& preview, const Encode& whole);

}  // namespace tools
