// The figures `zorv compress` prints for people: sizes, shares, and the progress line's time left.
#include "cli/outcome.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::seconds;

// The unit is settled after rounding: 1048575 bytes would read "1024.0 KB", so they move up to
// "1.0 MB". TB is the last unit, which lets its figure grow past 1024.
TEST(CLIOutcome, SizesGoUpAUnitOnTheRoundedFigure) {
  const std::pair<int64_t, std::string> cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KB"},
      {1535, "1.5 KB"},
      {1048575, "1.0 MB"},
      {1048576 + 104857, "1.1 MB"},
      {int64_t{5} << 40, "5.0 TB"},
      {int64_t{5000} << 40, "5000.0 TB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(cli::HumanSize(bytes), text) << bytes;
}

TEST(CLIOutcome, ProgressEstimatesTheTimeLeftFromTheImagesDoneSoFar) {
  cli::Totals totals;
  totals.Images = 4;
  // With no image done there is no pace to go by, so no time left is shown.
  EXPECT_EQ(cli::ProgressText(totals, seconds(3)), "0/4 done, saved 0 B");
  totals.Add({.What = cli::Outcome::Kind::Compressed, .Path = "/a.png", .OriginalSize = 3072, .CompressedSize = 1024});
  totals.Add({.What = cli::Outcome::Kind::Failed, .Path = "/b.png", .Reason = "the compressor failed: x"});
  // Two images in 20 seconds make 10 seconds each, and two remain: about 20s. The failed image
  // counts as done but adds nothing to the bytes saved.
  EXPECT_EQ(cli::ProgressText(totals, seconds(20)), "2/4 done, saved 2.0 KB, about 20s left");
  EXPECT_EQ(cli::ProgressText(totals, std::chrono::milliseconds(1234)), "2/4 done, saved 2.0 KB, about 1.2s left");
}

// Only two outcomes are added for three images. The one never added counts as not done along with
// the interrupted one, which makes 2. Saved is 200 - 150 = 50 bytes, 25% of 200.
TEST(CLIOutcome, TotalsCountWhatAnInterruptionLeftUndone) {
  cli::Totals totals;
  totals.Images = 3;
  totals.Add({.What = cli::Outcome::Kind::Compressed, .Path = "/a.png", .OriginalSize = 200, .CompressedSize = 150});
  totals.Add({.What = cli::Outcome::Kind::Interrupted, .Path = "/b.png"});
  EXPECT_EQ(
      cli::TotalsText(totals, seconds(2), true),
      "interrupted: 3 images: 1 compressed, 0 not smaller, 0 failed, 2 not done; saved 50 B of 200 B (25.0%) in 2s");
  // A line break in a path is escaped, so that each outcome stays on one line.
  EXPECT_EQ(cli::TextLine({.What = cli::Outcome::Kind::Failed, .Path = "/c\n.png", .Reason = "gone"}),
            "/c\\n.png: gone");
}

// An image kept for its looks is neither a failure nor "not smaller".
TEST(CLIOutcome, ImagesKeptForAnotherReasonAreCountedApart) {
  cli::Totals totals;
  totals.Images = 2;
  const cli::Outcome worse{.What = cli::Outcome::Kind::Kept, .Path = "/a.png", .Reason = "visibly worse (score 41.3)"};
  totals.Add(worse);
  totals.Add({.What = cli::Outcome::Kind::NotSmaller, .Path = "/b.png", .Reason = "not smaller: kept as it was"});
  // The "kept as they were" part shows up here, while the totals without such images leave it out.
  // Nothing was compressed, so the share is 0 of 0 and must still read 0.0%.
  EXPECT_EQ(cli::TotalsText(totals, seconds(1), false),
            "2 images: 0 compressed, 1 not smaller, 1 kept as they were, 0 failed; saved 0 B of 0 B (0.0%) in 1s");
  EXPECT_EQ(cli::TextLine(worse), "/a.png: visibly worse (score 41.3)");
  // The original size is written even when it was not set, but no compressed size or output
  // appears for an image that was kept.
  EXPECT_EQ(cli::JSONLine(worse),
            R"j({"path":"/a.png","status":"kept","originalSize":0,"reason":"visibly worse (score 41.3)"})j");
  EXPECT_NE(cli::TotalsJSON(totals, seconds(1), false).find(R"("notSmaller":1,"kept":1,)"), std::string::npos);
}

// The word follows the exact score, not the printed one: 79.96 prints as 80.0 yet is "high",
// because "very high" takes in 80 itself but nothing below it.
TEST(CLIOutcome, AResultSaysHowItScoredInANumberAndAWord) {
  const std::pair<double, std::string> cases[] = {
      {92.04, "92.0 (visually lossless)"},
      {80, "80.0 (very high)"},
      {79.96, "80.0 (high)"},
      {55.5, "55.5 (medium)"},
      {-3.26, "-3.3 (low)"},
  };
  for (const auto& [score, words] : cases) {
    const cli::Outcome outcome{.What = cli::Outcome::Kind::Compressed,
                               .Path = "/a.jpg",
                               .OriginalSize = 2048,
                               .CompressedSize = 1024,
                               .Score = score};
    EXPECT_EQ(cli::TextLine(outcome), "/a.jpg: 2.0 KB → 1.0 KB, saved 1.0 KB (50.0%), score " + words) << score;
  }
  const cli::Outcome scored{.What = cli::Outcome::Kind::Compressed,
                            .Path = "/a.jpg",
                            .OriginalSize = 2048,
                            .CompressedSize = 1024,
                            .Score = 78.456};
  // The JSON score is a bare number rounded to two decimals, 78.456 to 78.46, without the word.
  // The output is the image's own path, as no other was set.
  EXPECT_EQ(cli::JSONLine(scored),
            R"({"path":"/a.jpg","status":"compressed","originalSize":2048,"compressedSize":1024,"output":"/a.jpg",)"
            R"("score":78.46})");
}

}  // namespace
