#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "base/error.h"

// The search of the target searches: the smallest encode of a picture whose perceptual score reaches a
// target, found in a few encodes. Pure; the encoder and the score come from the caller.
namespace tools {

// One encode and its score.
struct ScoredEncode {
  std::string Bytes;
  double Score = 0;
};

// The encoder's settings as levels Lowest..Highest, along which bytes and score both grow (cwebp's quality,
// an AVIF quantizer read backwards), and what is known of most pictures: First, the level they need for the
// target, and ScorePerLevel, how much their score grows a level there.
struct LevelRange {
  int Lowest = 0;
  int Highest = 0;
  int First = 0;
  double ScorePerLevel = 1;
};

// Where most pictures need to be for a target, as measured at a few targets: {target, level} in rising
// order of target. Between two, on the straight line; beyond the ends, as at the nearer end.
struct LevelAt {
  int Target;
  int Level;
};
int LevelFor(std::span<const LevelAt> measured, int target);

// Encodes the picture at a level and scores the result.
using EncodeAtLevel = std::function<std::pair<ScoredEncode, base::Error>(int level)>;

// The smallest candidate that scores at least `target` and is smaller than `sizeLimit` bytes, in at most
// `maxEncodes` encodes, or none. Each encode narrows the levels left between the highest that fell short
// and the lowest that reached the target, aiming where the scores seen say the target lies (from one
// score, by ScorePerLevel, just past it so that the next encode falls on the other side), so that a
// picture is usually settled in three or four encodes. An
// encode that falls short while already too big ends the search, since every level above is bigger still.
// The encoder's error ends it too.
[[nodiscard]] std::pair<std::optional<ScoredEncode>, base::Error> SearchLevels(const LevelRange& range, double target,
                                                                               std::size_t sizeLimit, int maxEncodes,
                                                                               const EncodeAtLevel& encode);

}  // namespace tools
