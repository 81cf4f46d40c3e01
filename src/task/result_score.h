#pragma once

#include <string>
#include <utility>

#include "base/error.h"

namespace task {

// Frames of an animation that its score looks at, spread evenly over it.
inline constexpr int kScoredFrames = 10;

// How close the result file looks to the image it was made from: the SSIMULACRA2 score of the pictures
// both show, decoded as a browser shows them (upright, in sRGB); of an animation, the lowest of up to
// kScoredFrames frames. The same pixels score 100 without being measured. Safe from any thread.
[[nodiscard]] std::pair<double, base::Error> ScoreResult(const std::string& image, const std::string& result);

}  // namespace task
