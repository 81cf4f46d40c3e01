#include "cjpeg_mod/quality_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tools {
namespace {

// A picture whose score and bytes follow the quality: halving the chroma costs `halfCost` points and
// saves a fifth of the bytes; the preview scores `previewBias` above the whole picture, and plateaus of
// `plateau` qualities score alike, as rounded quantization tables do.
struct FakePicture {
  double Base = 30;
  double Slope = 0.6;
  double HalfCost = 2;
  double PreviewBias = 1;
  int Plateau = 1;
  double Top = 100;  // the score cannot get above this

  Outcome At(const Candidate& c, bool preview) const {
    const int q = c.Quality / Plateau * Plateau;
    const double score = std::min(Top, Base + Slope * q) - (c.HalfChroma ? HalfCost : 0) + (preview ? PreviewBias : 0);
    return {score, std::exp(0.04 * q) * (c.HalfChroma ? 0.8 : 1.0) * (preview ? 0.1 : 1.0)};
  }
};

struct SearchRun {
  SearchResult Result;
  int Wholes = 0;
  bool TriedHalf = false;
};

SearchRun Search(const FakePicture& picture, double target, bool chromaChoice = true, double inputBytes = 1e9) {
  SearchRun run;
  SearchPlan plan;
  plan.Target = target;
  plan.ChromaChoice = chromaChoice;
  plan.InputBytes = inputBytes;
  run.Result = SearchQuality(
      plan,
      [&](const Candidate& c) {
        run.TriedHalf |= c.HalfChroma;
        return picture.At(c, true);
      },
      [&](const Candidate& c) {
        ++run.Wholes;
        run.TriedHalf |= c.HalfChroma;
        return picture.At(c, false);
      });
  return run;
}

TEST(QualitySearch, FindsAQualityThatReachesTheTargetWithinSevenEncodes) {
  struct Case {
    std::string Name;
    FakePicture Picture;
    double Target;
    bool HalfChroma;  // the winner's
  };
  const Case cases[] = {
      {"typical photo", {}, 80, true},
      {"chroma that shows", {.HalfCost = 12}, 80, false},
      {"halved chroma that cannot get there", {.HalfCost = 3, .Top = 84}, 82, false},
      {"steep", {.Base = 10, .Slope = 1.2}, 85, true},
      {"flat", {.Base = 60, .Slope = 0.25}, 75, true},
      {"preview below the whole", {.PreviewBias = -1.5}, 80, true},
      {"plateaus", {.Plateau = 4}, 80, true},
      {"high target", {.Base = 40}, 95, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const SearchRun run = Search(c.Picture, c.Target);
    ASSERT_TRUE(run.Result.Winner);
    EXPECT_GE(c.Picture.At(*run.Result.Winner, false).Score, c.Target);
    EXPECT_EQ(run.Result.Winner->HalfChroma, c.HalfChroma);
    EXPECT_LE(run.Result.Encodes, SearchPlan::kMaxEncodes);
    EXPECT_GE(run.Wholes, 1);
    // Not far above: a few qualities lower misses the target.
    Candidate lower = *run.Result.Winner;
    lower.Quality -= 6 * c.Picture.Plateau;
    EXPECT_LT(c.Picture.At(lower, false).Score, c.Target);
  }
}

TEST(QualitySearch, GivesUpWhenNoQualityReachesTheTarget) {
  const SearchRun run = Search({.Top = 88}, 92);
  EXPECT_FALSE(run.Result.Winner);
  EXPECT_LE(run.Result.Encodes, SearchPlan::kMaxEncodes);
}

TEST(QualitySearch, TakesOnlyAnOutputSmallerThanTheInput) {
  const FakePicture picture;
  // Halved chroma reaches 80 from quality 87 on, about 25.9 bytes.
  const SearchRun fits = Search(picture, 80, true, 27);
  ASSERT_TRUE(fits.Result.Winner);
  EXPECT_LT(picture.At(*fits.Result.Winner, false).Bytes, 27);
  EXPECT_GE(picture.At(*fits.Result.Winner, false).Score, 80);
  EXPECT_FALSE(Search(picture, 80, true, 25).Result.Winner);
}

TEST(QualitySearch, KeepsTheChromaWhenThereIsNoChoice) {
  const SearchRun run = Search({}, 80, false);
  ASSERT_TRUE(run.Result.Winner);
  EXPECT_FALSE(run.TriedHalf);
}

}  // namespace
}  // namespace tools
