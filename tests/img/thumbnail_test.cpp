/*
 * Has ImageMagick write pictures of known size, makes their thumbnails and checks size, channel
 * count and single pixels. Where colours are checked the pictures are made of flat areas, so the
 * expected samples can be written down by hand, and ExpectNear allows for small errors of scaling
 * or JPEG. Sources and results live in a temporary folder of each test.
 */
#include <gtest/gtest.h>

#include "img/thumbnail.h"
#include "img/thumbnail_fixtures.h"
#include "img/thumbnail_size.h"
#include "support/test_support.h"
#include "base/format.h"

namespace {

using testing_support::TempDir;
using thumbnail_testing::Convert;
using thumbnail_testing::PixelAt;
using thumbnail_testing::RGBA;
using thumbnail_testing::Thumbnail;

struct SizeCase {
  int Width, Height, ExpectedWidth, ExpectedHeight;
};

TEST(ThumbnailTest, FitsWithinTheEdgeNeverEnlargedAtLeastOnePixel) {
  // The longer side goes to 400 and the other is scaled with it: 10000x300 gives 300 * 400 / 10000
  // = 12, and 801x3 gives 1.498, so 1. For 5000x1 the result would be 0.08 and is raised to 1.
  // Pictures within 400x400 keep their size.
  const SizeCase cases[] = {
      {1000, 500, 400, 200}, {500, 1000, 200, 400}, {300, 200, 300, 200},  {400, 400, 400, 400},
      {401, 1, 400, 1},      {1, 5000, 1, 400},     {10000, 300, 400, 12}, {1, 1, 1, 1},
      {401, 401, 400, 400},  {5000, 1, 400, 1},     {801, 3, 400, 1},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string name = base::Format("%dx%d", c.Width, c.Height);
    SCOPED_TRACE(name);
    EXPECT_EQ(img::ThumbnailSize(c.Width, c.Height), (img::Size{c.ExpectedWidth, c.ExpectedHeight}));

    const std::string source = dir / (name + ".png");
    ASSERT_TRUE(Convert(base::Format("-size %s gradient:red-blue %s", name, source)));
    auto [bytes, error] = img::PNGImageToBytes(Thumbnail(source));
    ASSERT_TRUE(error.Ok()) << error.Message();
    const std::string written = dir / (name + ".thumb.png");
    testing_support::WriteFile(written, bytes);
    // Thumbnail can serve as the plain reader here, because a picture that already fits keeps its
    // size.
    const img::Image decoded = Thumbnail(written);
    EXPECT_EQ(decoded.Width, c.ExpectedWidth);
    EXPECT_EQ(decoded.Height, c.ExpectedHeight);
  }
}

void ExpectNear(RGBA actual, RGBA expected, int tolerance = 2) {
  EXPECT_NEAR(actual.R, expected.R, tolerance);
  EXPECT_NEAR(actual.G, expected.G, tolerance);
  EXPECT_NEAR(actual.B, expected.B, tolerance);
  EXPECT_NEAR(actual.A, expected.A, tolerance);
}

// Reading stops after the first frame: the same animation cut short in a later frame works too.
TEST(ThumbnailTest, AnimatedGIFGivesItsFirstFrame) {
  TempDir dir;
  const std::string path = dir / "anim.gif";
  ASSERT_TRUE(Convert("-size 600x450 xc:red xc:lime xc:blue -loop 0 " + path));
  const std::string whole = testing_support::ReadFile(path);
  // Three frames of one size, each in a flat colour, take about a third of the file each, so 60
  // percent ends in the second.
  testing_support::WriteFile(dir / "cut.gif", whole.substr(0, whole.size() * 6 / 10));
  for (const char* name : {"anim.gif", "cut.gif"}) {
    SCOPED_TRACE(name);
    const img::Image image = Thumbnail(dir / name);
    ASSERT_EQ(image.Width, 400);
    ASSERT_EQ(image.Height, 300);
    EXPECT_EQ(image.Channels, 3);
    for (auto [x, y] : {std::pair{0, 0}, {200, 150}, {399, 299}}) {
      ExpectNear(PixelAt(image, x, y), {255, 0, 0, 255});
    }
  }
}

TEST(ThumbnailTest, GIFFrameIsPaintedOnATransparentScreen) {
  TempDir dir;
  const std::string path = dir / "framed.gif";
  // The 20x10 frame sits at (10, 10) on a 40x30 screen and covers x 10 to 29 and y 10 to 19: (15,
  // 15) lies inside, (0, 0) outside.
  ASSERT_TRUE(Convert("-size 20x10 xc:blue -repage 40x30+10+10 " + path));
  const img::Image image = Thumbnail(path);
  ASSERT_EQ(image.Width, 40);
  ASSERT_EQ(image.Channels, 4);
  EXPECT_EQ(PixelAt(image, 0, 0).A, 0);
  // No tolerance is needed: the picture fits within 400 and is not scaled.
  ExpectNear(PixelAt(image, 15, 15), {0, 0, 255, 255}, 0);
}

TEST(ThumbnailTest, ContentDecidesTheDecoderNotTheName) {
  TempDir dir;
  const std::string path = dir / "photo.png";
  // The jpg: prefix makes convert write JPEG data despite the .png name.
  ASSERT_TRUE(Convert("-size 800x600 xc:orange jpg:" + path));
  const img::Image image = Thumbnail(path);
  EXPECT_EQ(image.Width, 400);
  EXPECT_EQ(image.Height, 300);
  ExpectNear(PixelAt(image, 200, 150), {255, 165, 0, 255}, 3);
}

// Every PNG flavour of one picture, with a left and a right half of two colours, gives the same
// thumbnail.
TEST(ThumbnailTest, DecodesEveryKindOfPNG) {
  struct Case {
    const char* Name;
    // Placed straight before the path: a format prefix such as PNG24: must touch it, while plain
    // options end in a space.
    const char* Options;
    RGBA Left, Right;
  };
  const RGBA red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  // 20 and 80 percent of 255 are 51 and 204. One bit holds only black and white, so grey1 has its
  // own pair.
  const RGBA grey20{51, 51, 51, 255}, grey80{204, 204, 204, 255};
  const Case cases[] = {
      {"rgb8", "PNG24:", red, blue},
      {"rgb16", "-depth 16 PNG48:", red, blue},
      {"palette", "PNG8:", red, blue},
      {"interlaced", "-interlace PNG PNG24:", red, blue},
      {"grey8", "-define png:color-type=0 -define png:bit-depth=8 ", grey20, grey80},
      {"grey16", "-define png:color-type=0 -define png:bit-depth=16 -depth 16 ", grey20, grey80},
      {"grey-alpha", "-alpha set -define png:color-type=4 ", grey20, grey80},
      {"grey1", "-define png:color-type=0 -define png:bit-depth=1 ", {0, 0, 0, 255}, {255, 255, 255, 255}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir / (std::string(c.Name) + ".png");
    ASSERT_TRUE(Convert(
        base::Format("-size 800x600 xc:'rgb(%d,%d,%d)' -fill 'rgb(%d,%d,%d)' -draw 'rectangle 400,0 799,599' %s%s",
                     c.Left.R, c.Left.G, c.Left.B, c.Right.R, c.Right.G, c.Right.B, c.Options, path)));
    const img::Image image = Thumbnail(path);
    ASSERT_EQ(image.Width, 400);
    ASSERT_EQ(image.Height, 300);
    // Grey pictures come out as RGB too, and the fully opaque alpha of grey-alpha is dropped.
    EXPECT_EQ(image.Channels, 3);
    // Halving moves the colour border from x 400 to 200, so 100 and 300 lie in the middle of the
    // flat halves.
    ExpectNear(PixelAt(image, 100, 150), c.Left);
    ExpectNear(PixelAt(image, 300, 150), c.Right);
  }
}

// Transparent pixels carry black; weighting by alpha keeps them from darkening the blue edge.
TEST(ThumbnailTest, TransparencyKeepsEdgeColours) {
  const char* picture = "-size 800x600 xc:none -fill blue -draw 'rectangle 400,0 799,599'";
  TempDir dir;
  for (const char* kind : {"PNG32:", "PNG8:", "-interlace PNG PNG32:", "-depth 16 PNG64:"}) {
    SCOPED_TRACE(kind);
    const std::string path = dir / "alpha.png";
    ASSERT_TRUE(Convert(base::Format("%s %s%s", picture, kind, path)));
    const img::Image image = Thumbnail(path);
    ASSERT_EQ(image.Channels, 4);
    EXPECT_EQ(PixelAt(image, 100, 150).A, 0);
    ExpectNear(PixelAt(image, 300, 150), {0, 0, 255, 255}, 0);
    // The border falls at x 200, so these eight columns straddle it.
    for (int x = 196; x < 204; ++x) {
      const RGBA edge = PixelAt(image, x, 150);
      if (edge.A > 0) {
        // A plain mean of equal parts black and blue would give about 128 here.
        EXPECT_EQ(edge.B, 255) << "x " << x << " alpha " << edge.A;
      }
    }
  }
}

TEST(ThumbnailTest, OpaqueAlphaChannelGivesRGB) {
  TempDir dir;
  const std::string path = dir / "opaque.png";
  ASSERT_TRUE(Convert("-size 50x40 xc:green -alpha set PNG32:" + path));
  // The alpha values decide, not the presence of the channel: all are 255, so three channels
  // remain.
  EXPECT_EQ(Thumbnail(path).Channels, 3);
}

}  // namespace
