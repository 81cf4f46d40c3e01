// The resampler against ImageMagick's Mitchell filter on the same inputs.
#include <gtest/gtest.h>

#include "img/thumbnail.h"
#include "img/thumbnail_fixtures.h"
#include "support/test_support.h"
#include "base/format.h"

namespace {

using testing_support::TempDir;
using thumbnail_testing::Convert;
using thumbnail_testing::Psnr;
using thumbnail_testing::Thumbnail;

double PsnrAgainstReference(const std::string& picture, const std::string& name, const TempDir& dir) {
  const std::string source = dir / name;
  const std::string reference = dir / "reference.png";
  EXPECT_TRUE(Convert(picture + " " + source));
  const img::Image image = Thumbnail(source);
  EXPECT_TRUE(Convert(
      base::Format("%s -filter Mitchell -resize %dx%d! PNG32:%s", source, image.Width, image.Height, reference)));
  return Psnr(image, Thumbnail(reference));
}

TEST(ThumbnailFilterTest, MatchesReferenceMitchellOnPNG) {
  const char* pictures[] = {
      "-seed 7 -size 1200x900 plasma:fractal -blur 0x1",
      "-seed 3 -size 1000x1000 plasma:fractal -blur 0x0.5 -crop 1000x613+0+0 +repage",
      "-size 2000x150 pattern:checkerboard -fill red -draw 'circle 1000,75 1040,75'",
      "-seed 5 -size 900x700 plasma:fractal -alpha set -channel A -fx 'i/w' +channel",
  };
  TempDir dir;
  for (const char* picture : pictures) {
    SCOPED_TRACE(picture);
    EXPECT_GE(PsnrAgainstReference(picture, "source.png", dir), 40.0);
  }
}

// JPEG is decoded at a reduced DCT scale first, which drops detail the thumbnail cannot show anyway;
// the result stays close to the full-size filter.
TEST(ThumbnailFilterTest, StaysCloseToReferenceOnScaledJPEG) {
  TempDir dir;
  const double psnr =
      PsnrAgainstReference("-seed 7 -size 2400x1600 plasma:fractal -blur 0x2 -quality 90", "source.jpg", dir);
  RecordProperty("psnr", base::Format("%v", psnr));
  EXPECT_GE(psnr, 35.0);
}

}  // namespace
