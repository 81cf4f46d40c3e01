#include "cjpeg_mod/quality_search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace tools {

namespace {

// How score and bytes grow with the quality on most photos in the middle of the range: what the first
// estimates go by, before a second preview tells this picture's own.
constexpr double kTypicalSlope = 0.6;    // score points per quality step
constexpr double kTypicalGrowth = 0.04;  // of the logarithm of the bytes per quality step
constexpr double kMinSlope = 0.15;
constexpr int kMinSpacing = 4;    // qualities between the two previews of one chroma choice
constexpr double kOvershoot = 2;  // score points above the target worth another encode to come down
constexpr int kMaxStep = 12;      // qualities a miss or an overshoot moves at most, where scores jump
constexpr double kMaxSlope = 3;

int ClampQuality(double quality) { return static_cast<int>(std::clamp(std::lround(quality), 1L, 100L)); }

// Where the server's fixed quality, 67, lands on most photos (about 75), and the typical slope from there.
int FirstQuality(double target) { return std::clamp(ClampQuality(67 + (target - 75) / kTypicalSlope), 30, 98); }

// A preview at `quality`, and what it says of the quality that reaches the goal and the bytes there.
struct Estimate {
  Candidate Tried;
  Outcome Preview;
  double Slope = kTypicalSlope;
  double Quality = 0;  // not clamped: above 100 when no quality may reach the goal
  double Bytes = 0;

  bool Reachable() const { return Quality <= 100; }
  // Reachable first, then fewer bytes.
  bool Beats(const Estimate& other) const {
    return Reachable() != other.Reachable() ? Reachable() : Bytes < other.Bytes;
  }
};

Estimate EstimateAt(const Candidate& tried, const Outcome& preview, double goal, double slope) {
  Estimate e{tried, preview, slope};
  e.Quality = std::max(1.0, tried.Quality + (goal - preview.Score) / slope);
  e.Bytes = std::max(preview.Bytes, 1.0) * std::exp(kTypicalGrowth * (std::min(e.Quality, 100.0) - tried.Quality));
  return e;
}

}  // namespace

SearchResult SearchQuality(const SearchPlan& plan, const Encode& preview, const Encode& whole) {
  SearchResult result;
  const double goal = plan.Target + plan.Margin;
  const int first = FirstQuality(goal);
  auto tryPreview = [&](const Candidate& candidate) {
    ++result.Encodes;
    return preview(candidate);
  };
  // Both chroma choices at the same quality; the one that reaches the goal in fewer bytes goes on.
  const Candidate full{first, false};
  const Estimate kept = EstimateAt(full, tryPreview(full), goal, kTypicalSlope);
  std::optional<Estimate> halved;
  if (plan.ChromaChoice) {
    const Candidate half{first, true};
    halved = EstimateAt(half, tryPreview(half), goal, kTypicalSlope);
  }
  // A second preview near the goal gives this picture's slope; when that says the goal is out of reach,
  // the other chroma choice has its turn.
  auto refine = [&](const Estimate& e) {
    // Not too near: rounded tables score alike over a few qualities.
    const int step = ClampQuality(e.Quality) - e.Tried.Quality;
    const int away = e.Preview.Score < goal ? kMinSpacing : -kMinSpacing;
    const Candidate near{std::abs(step) >= kMinSpacing ? e.Tried.Quality + step : ClampQuality(e.Tried.Quality + away),
                         e.Tried.HalfChroma};
    if (near.Quality == e.Tried.Quality) return e;
    const Outcome nearby = tryPreview(near);
    const double slope =
        std::clamp((nearby.Score - e.Preview.Score) / (near.Quality - e.Tried.Quality), kMinSlope, kMaxSlope);
    return EstimateAt(near, nearby, goal, slope);
  };
  const bool halfFirst = halved && halved->Beats(kept);
  Estimate estimate = refine(halfFirst ? *halved : kept);
  if (halved && !estimate.Reachable()) {
    const Estimate other = refine(halfFirst ? kept : *halved);
    if (other.Beats(estimate)) estimate = other;
  }
  // The whole picture, until it reaches the target: a miss is made up by the slope (unless it is no smaller
  // than the input already), a result far above the target or no smaller than the input is brought down by
  // it, and once qualities that miss and that reach are known, the search bisects between them. Halved
  // chroma that misses at quality 100 gives way to full chroma.
  Candidate candidate{std::min(100, static_cast<int>(std::ceil(estimate.Quality))), estimate.Tried.HalfChroma};
  int highestMiss = 0;
  int lowestReach = 101;
  double winnerBytes = 0;
  while (result.Encodes < SearchPlan::kMaxEncodes) {
    const Outcome outcome = whole(candidate);
    ++result.Encodes;
    const bool reached = outcome.Score >= plan.Target;
    const bool smaller = outcome.Bytes < plan.InputBytes;
    if (reached && smaller && (!result.Winner || outcome.Bytes < winnerBytes)) {
      result.Winner = candidate;
      winnerBytes = outcome.Bytes;
    }
    if (reached) {
      lowestReach = candidate.Quality;
      if (smaller && outcome.Score - plan.Target <= kOvershoot) break;
    } else {
      // A higher quality takes more bytes still.
      if (!smaller) break;
      highestMiss = candidate.Quality;
    }
    if (lowestReach <= 100 && highestMiss > 0) {
      if (lowestReach - highestMiss <= 1) break;
      candidate.Quality = (highestMiss + lowestReach) / 2;
    } else if (reached) {
      const double over = outcome.Score - plan.Target - plan.Margin / 2;
      candidate.Quality =
          std::max(1, candidate.Quality - std::clamp(static_cast<int>(over / estimate.Slope), 1, kMaxStep));
    } else if (candidate.Quality == 100) {
      if (!candidate.HalfChroma) break;
      candidate = {std::min(100, static_cast<int>(std::ceil(kept.Quality))), false};
      highestMiss = 0;
      lowestReach = 101;
    } else {
      const double missed = plan.Target + plan.Margin / 2 - outcome.Score;
      candidate.Quality = std::min(
          100, candidate.Quality + std::clamp(static_cast<int>(std::ceil(missed / estimate.Slope)), 1, kMaxStep));
    }
  }
  return result;
}

}  // namespace tools
