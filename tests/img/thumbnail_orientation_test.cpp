// A JPEG's thumbnail follows its EXIF orientation: upright, as a file browser shows the photo.
#include <gtest/gtest.h>

#include "img/thumbnail.h"
#include "img/thumbnail_fixtures.h"
#include "support/test_support.h"
#include "base/format.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using thumbnail_testing::Convert;
using thumbnail_testing::PixelAt;
using thumbnail_testing::RGBA;
using thumbnail_testing::Thumbnail;
using thumbnail_testing::WithEXIFOrientation;

const RGBA kRed{255, 0, 0, 255}, kLime{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kYellow{255, 255, 0, 255};

// A JPEG of width x height in four quadrants: red top-left, lime top-right, blue bottom-left, yellow
// bottom-right, as stored.
std::string Quadrants(const TempDir& dir, int width, int height) {
  const std::string path = dir / "quadrants.jpg";
  const int midX = width / 2, midY = height / 2;
  EXPECT_TRUE(Convert(base::Format(
      "-size %dx%d xc:red -fill lime -draw 'rectangle %d,0 %d,%d' -fill blue -draw 'rectangle 0,%d %d,%d' "
      "-fill yellow -draw 'rectangle %d,%d %d,%d' -quality 95 %s",
      width, height, midX, width - 1, midY - 1, midY, midX - 1, height - 1, midX, midY, width - 1, height - 1, path)));
  return ReadFile(path);
}

void ExpectNear(RGBA actual, RGBA expected) {
  constexpr int kTolerance = 8;  // JPEG's loss on flat colours
  EXPECT_NEAR(actual.R, expected.R, kTolerance);
  EXPECT_NEAR(actual.G, expected.G, kTolerance);
  EXPECT_NEAR(actual.B, expected.B, kTolerance);
}

// The two top corners tell all eight turns apart. Both a shrunk and a kept-size image are turned.
TEST(ThumbnailOrientationTest, EveryOrientationGivesTheUprightPicture) {
  struct Case {
    uint16_t Orientation;
    bool QuarterTurn;
    RGBA TopLeft, TopRight;
  };
  const Case cases[] = {
      {1, false, kRed, kLime}, {2, false, kLime, kRed}, {3, false, kYellow, kBlue}, {4, false, kBlue, kYellow},
      {5, true, kRed, kBlue},  {6, true, kBlue, kRed},  {7, true, kYellow, kLime},  {8, true, kLime, kYellow},
  };
  struct Stored {
    int Width, Height, ThumbnailWidth, ThumbnailHeight;
  };
  TempDir dir;
  for (const Stored stored : {Stored{600, 300, 400, 200}, Stored{60, 30, 60, 30}}) {
    const std::string jpeg = Quadrants(dir, stored.Width, stored.Height);
    for (const auto& c : cases) {
      SCOPED_TRACE(base::Format("%dx%d orientation %d", stored.Width, stored.Height, c.Orientation));
      WriteFile(dir / "turned.jpg", WithEXIFOrientation(jpeg, c.Orientation));
      const img::Image image = Thumbnail(dir / "turned.jpg");
      ASSERT_EQ(image.Width, c.QuarterTurn ? stored.ThumbnailHeight : stored.ThumbnailWidth);
      ASSERT_EQ(image.Height, c.QuarterTurn ? stored.ThumbnailWidth : stored.ThumbnailHeight);
      ExpectNear(PixelAt(image, 0, 0), c.TopLeft);
      ExpectNear(PixelAt(image, image.Width - 1, 0), c.TopRight);
    }
  }
}

// Fitting 999x1000 gives 400x400 while fitting 1000x999 gives 400x399: the upright size decides.
TEST(ThumbnailOrientationTest, SizeIsFittedToTheUprightPicture) {
  TempDir dir;
  const std::string jpeg = Quadrants(dir, 1000, 999);
  WriteFile(dir / "turned.jpg", WithEXIFOrientation(jpeg, 6));
  const img::Image image = Thumbnail(dir / "turned.jpg");
  EXPECT_EQ(image.Width, 400);
  EXPECT_EQ(image.Height, 400);
}

// Phones often write an XMP segment too; only the EXIF one says how to turn the picture.
TEST(ThumbnailOrientationTest, OtherApp1SegmentsAreSkipped) {
  TempDir dir;
  const std::string jpeg = WithEXIFOrientation(Quadrants(dir, 600, 300), 8);
  const std::string xmp = std::string("http://ns.adobe.com/xap/1.0/") + '\0' + "<x:xmpmeta/>";
  WriteFile(dir / "turned.jpg", thumbnail_testing::WithApp1(jpeg, xmp));
  const img::Image image = Thumbnail(dir / "turned.jpg");
  ASSERT_EQ(image.Width, 200);
  ExpectNear(PixelAt(image, 0, 0), kLime);
}

}  // namespace
