#include "quality_search/level_search.h"

#include <algorithm>
#include <cmath>

namespace tools {

namespace {

// A level encoded, and how it scored.
struct Probe {
  int Level = 0;
  double Score = 0;
};

// The levels still open lie strictly between the highest that fell short and the lowest that reached the
// target; levels outside the range count as falling short below it and reaching the target above it.
class Bracket {
 public:
  Bracket(const LevelRange& range, double target)
      : range_(range), target_(target), scorePerLevel_(range.ScorePerLevel) {}

  bool Settled() const { return High() - Low() <= 1; }

  void Add(const Probe& probe, bool reached) {
    // Two encodes on the same side of the target tell the picture's own score per level.
    const std::optional<Probe>& side = reached ? reached_ : short_;
    if (side && side->Level != probe.Level) {
      const double slope = (probe.Score - side->Score) / (probe.Level - side->Level);
      if (slope > 0) scorePerLevel_ = slope;
    }
    (reached ? reached_ : short_) = probe;
  }

  int Next() const {
    if (!short_ && !reached_) return std::clamp(range_.First, range_.Lowest, range_.Highest);
    double at = 0;
    if (!short_) {
      at = std::floor(reached_->Level - (reached_->Score - target_) / scorePerLevel_);
    } else if (!reached_) {
      at = std::ceil(short_->Level + (target_ - short_->Score) / scorePerLevel_);
    } else {
      // Where the target lies if the score is straight between the two.
      const double span = reached_->Score - short_->Score;
      const double part = span > 0 ? (target_ - short_->Score) / span : 0.5;
      at = std::round(Low() + part * (High() - Low()));
    }
    return static_cast<int>(std::clamp<double>(at, Low() + 1, High() - 1));
  }

 private:
  int Low() const { return short_ ? short_->Level : range_.Lowest - 1; }
  int High() const { return reached_ ? reached_->Level : range_.Highest + 1; }

  LevelRange range_;
  double target_;
  double scorePerLevel_;
  std::optional<Probe> short_;
  std::optional<Probe> reached_;
};

}  // namespace

int LevelFor(std::span<const LevelAt> measured, int target) {
  if (target <= measured.front().Target) return measured.front().Level;
  for (std::size_t i = 1; i < measured.size(); ++i) {
    const LevelAt& low = measured[i - 1];
    const LevelAt& high = measured[i];
    if (target <= high.Target) {
      return low.Level + static_cast<int>(std::lround(static_cast<double>(high.Level - low.Level) *
                                                      (target - low.Target) / (high.Target - low.Target)));
    }
  }
  return measured.back().Level;
}

std::pair<std::optional<ScoredEncode>, base::Error> SearchLevels(const LevelRange& range, double target,
                                                                 std::size_t sizeLimit, int maxEncodes,
                                                                 const EncodeAtLevel& encode) {
  Bracket bracket(range, target);
  std::optional<ScoredEncode> best;
  for (int encodes = 0; encodes < maxEncodes && !bracket.Settled(); ++encodes) {
    const int level = bracket.Next();
    auto [candidate, err] = encode(level);
    if (err) return {std::nullopt, err};
    const bool reached = candidate.Score >= target;
    const bool small = candidate.Bytes.size() < sizeLimit;
    bracket.Add({level, candidate.Score}, reached);
    if (!reached && !small) break;
    if (reached && small && (!best || candidate.Bytes.size() < best->Bytes.size())) best = std::move(candidate);
  }
  return {std::move(best), base::Error()};
}

}  // namespace tools
