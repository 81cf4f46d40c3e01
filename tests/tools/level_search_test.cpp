// The search of the target searches on made-up encoders: how many encodes it takes and which it keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "quality_search/level_search.h"

namespace tools {
namespace {

// An encoder whose bytes are 100 + 10 per level and whose score at a level is `score(level)`; it records
// the levels asked for.
struct FakeEncoder {
  std::function<double(int)> ScoreAt;
  std::vector<int> Asked;

  std::pair<ScoredEncode, base::Error> operator()(int level) {
    Asked.push_back(level);
    return {ScoredEncode{std::string(100 + 10 * level, 'x'), ScoreAt(level)}, base::Error()};
  }
};

std::size_t BytesAt(int level) { return 100 + 10 * level; }

TEST(SearchLevels, KeepsTheLowestLevelThatReachesTheTargetInFewEncodes) {
  const LevelRange range{0, 100, 75, 0.5};
  struct Case {
    const char* Name;
    std::function<double(int)> ScoreAt;
    int Want;  // -1: none
    int MaxEncodes;
  };
  const Case cases[] = {
      {"straight, near the first guess", [](int q) { return 40 + 0.5 * q; }, 80, 3},
      {"straight, far below the guess", [](int q) { return 70 + 0.5 * q; }, 20, 3},
      {"curved, flatter than the encoder says", [](int q) { return 100 - 2000.0 / (q + 30); }, 70, 4},
      {"flat, then a jump", [](int q) { return q < 33 ? 60.0 : 85.0; }, 33, 7},
      {"reached at the lowest level", [](int) { return 99.0; }, 0, 3},
      {"never reached", [](int q) { return 50 + 0.2 * q; }, -1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FakeEncoder encoder{c.ScoreAt, {}};
    auto [best, err] = SearchLevels(range, 80, 1'000'000, 7, std::ref(encoder));
    ASSERT_FALSE(err);
    if (c.Want < 0) {
      EXPECT_FALSE(best);
    } else {
      ASSERT_TRUE(best);
      EXPECT_EQ(best->Bytes.size(), BytesAt(c.Want));
      EXPECT_GE(best->Score, 80);
    }
    EXPECT_LE(encoder.Asked.size(), static_cast<std::size_t>(c.MaxEncodes));
  }
}

TEST(SearchLevels, StopsWithinItsEncodesAndKeepsTheBestSoFar) {
  // Every level a little better than the one below: pinning the crossing down takes more than three.
  FakeEncoder encoder{[](int q) { return 30 + 0.6 * q + 5 * std::sin(q); }, {}};
  auto [best, err] = SearchLevels({0, 100, 90, 0.6}, 80, 1'000'000, 3, std::ref(encoder));
  ASSERT_FALSE(err);
  EXPECT_EQ(encoder.Asked.size(), 3u);
  ASSERT_TRUE(best);
  EXPECT_GE(best->Score, 80);
}

TEST(SearchLevels, WantsSmallerThanTheLimitAndStopsOnceFallingShortIsTooBig) {
  // Level 40 reaches the target, but no level from 30 up is smaller than 400 bytes.
  FakeEncoder encoder{[](int q) { return 40 + q; }, {}};
  auto [best, err] = SearchLevels({0, 100, 35, 1}, 80, BytesAt(30), 7, std::ref(encoder));
  ASSERT_FALSE(err);
  EXPECT_FALSE(best);
  EXPECT_EQ(encoder.Asked, std::vector<int>({35}));
}

TEST(SearchLevels, EndsOnTheEncodersError) {
  int calls = 0;
  const auto failing = [&](int) -> std::pair<ScoredEncode, base::Error> {
    ++calls;
    return {ScoredEncode(), base::Error::New("encoder broke")};
  };
  auto [best, err] = SearchLevels({0, 100, 50, 1}, 80, 1'000'000, 7, failing);
  EXPECT_EQ(err.Message(), "encoder broke");
  EXPECT_FALSE(best);
  EXPECT_EQ(calls, 1);
}

TEST(LevelFor, FollowsTheMeasuredLevelsAndKeepsToTheirEnds) {
  const LevelAt measured[] = {{60, 20}, {80, 40}, {90, 80}};
  const std::pair<int, int> cases[] = {{50, 20}, {60, 20}, {70, 30}, {80, 40}, {85, 60}, {90, 80}, {95, 80}};
  for (const auto& [target, level] : cases) {
    EXPECT_EQ(LevelFor(measured, target), level) << target;
  }
}

}  // namespace
}  // namespace tools
