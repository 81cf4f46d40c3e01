/*
 * Looks up the pngquant quality range for a target, first against fixed pairs and then for never
 * falling as the target grows.
 */
#include "img/pngquant_quality.h"

#include <gtest/gtest.h>

namespace {

TEST(PngquantQualityFor, AsksForWhatPhotographsNeedUpToSeventyAndForAnAlmostExactPaletteAbove) {
  // 60 and 61, and 70 and 71, are neighbours whose ranges differ; 0 and 120 get the ranges of 50
  // and 95.
  const std::pair<int, img::QualityRange> cases[] = {
      {50, {60, 90}},  {60, {60, 90}},  {61, {60, 95}},  {65, {60, 95}}, {70, {60, 100}},
      {71, {99, 100}}, {80, {99, 100}}, {95, {99, 100}}, {0, {60, 90}},  {120, {99, 100}},
  };
  for (const auto& [target, range] : cases) {
    EXPECT_EQ(img::PngquantQualityFor(target), range) << target;
  }
}

TEST(PngquantQualityFor, NeverAsksForLessAsTheTargetRises) {
  img::QualityRange previous{0, 0};
  for (int target = 50; target <= 95; ++target) {
    const img::QualityRange range = img::PngquantQualityFor(target);
    EXPECT_LE(range.Min, range.Max) << target;
    EXPECT_GE(range.Min, previous.Min) << target;
    EXPECT_GE(range.Max, previous.Max) << target;
    previous = range;
  }
}

}  // namespace
