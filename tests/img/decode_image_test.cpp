#include "img/decode_image.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "img/animation_fixtures.h"
#include "img/icc_fixtures.h"
#include "img/png_fixture.h"
#include "img/thumbnail.h"
#include "img/thumbnail_fixtures.h"
#include "support/test_support.h"

namespace {

using img_testing::RunIn;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using thumbnail_testing::PixelAt;
using thumbnail_testing::RGBA;

void ExpectNear(RGBA actual, RGBA expected, int tolerance) {
  EXPECT_NEAR(actual.R, expected.R, tolerance);
  EXPECT_NEAR(actual.G, expected.G, tolerance);
  EXPECT_NEAR(actual.B, expected.B, tolerance);
  EXPECT_NEAR(actual.A, expected.A, tolerance);
}

std::vector<img::Image> Decode(const std::string& path, int maxFrames = 1) {
  auto [frames, error] = img::DecodeImage(path, maxFrames);
  EXPECT_TRUE(error.Ok()) << path << ": " << error.Message();
  return frames;
}

// A 64x48 picture, red on its left half and blue on its right, in every format and flavour, decodes at
// its full size to those colours; transparency where the file has it.
TEST(DecodeImageTest, EveryFormatAtFullSize) {
  struct Case {
    const char* Name;
    const char* Write;  // the output option of convert, or a tool run on p.png
    int Channels;
    RGBA Left, Right;
    int Tolerance;
  };
  const RGBA red{255, 0, 0, 255}, blue{0, 0, 255, 255}, grey{54, 54, 54, 255}, clear{0, 0, 0, 0};
  const Case cases[] = {
      {"rgb.png", "PNG24:rgb.png", 3, red, blue, 0},
      {"rgb16.png", "-depth 16 PNG48:rgb16.png", 3, red, blue, 0},
      {"palette.png", "PNG8:palette.png", 3, red, blue, 0},
      {"grey.png", "-colorspace Gray -define png:color-type=0 grey.png", 3, grey, {18, 18, 18, 255}, 2},
      {"alpha.png", "-alpha set -channel A -fx 'i<w/2' +channel PNG32:alpha.png", 4, red, clear, 0},
      {"ycc.jpg", "-quality 95 ycc.jpg", 3, red, blue, 8},
      {"grey.jpg", "-colorspace Gray grey.jpg", 3, grey, {18, 18, 18, 255}, 3},
      {"cmyk.jpg", "-colorspace CMYK -quality 95 cmyk.jpg", 3, red, blue, 8},
      {"still.gif", "still.gif", 3, red, blue, 0},
      {"lossless.webp", "PNG24:p.png && cwebp -quiet -lossless p.png -o lossless.webp", 3, red, blue, 0},
      {"lossy.webp", "PNG24:p.png && cwebp -quiet -q 95 p.png -o lossy.webp", 3, red, blue, 12},
      {"alpha.webp",
       "-alpha set -channel A -fx 'i<w/2' +channel PNG32:p.png && cwebp -quiet -lossless p.png -o "
       "alpha.webp",
       4, red, clear, 0},
      {"still.avif", "PNG24:p.png && avifenc -s 10 --min 0 --max 10 p.png still.avif >/dev/null", 3, red, blue, 12},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(RunIn(dir.Path(),
                      std::string("convert -size 64x48 xc:red -fill blue -draw 'rectangle 32,0 63,47' ") + c.Write));
    const std::vector<img::Image> frames = Decode(dir / c.Name);
    ASSERT_EQ(frames.size(), 1u);
    const img::Image& image = frames[0];
    ASSERT_EQ(image.Width, 64);
    ASSERT_EQ(image.Height, 48);
    EXPECT_EQ(image.Channels, c.Channels);
    ExpectNear(PixelAt(image, 8, 24), c.Left, c.Tolerance);
    const RGBA right = PixelAt(image, 56, 24);
    ExpectNear(c.Right.A == 0 ? RGBA{0, 0, 0, right.A} : right, c.Right, c.Tolerance);
  }
}

// The displayed picture: orientation 6 turns the stored 60x20 image (red left, blue right) upright.
TEST(DecodeImageTest, JPEGIsTurnedByItsEXIFOrientation) {
  TempDir dir;
  ASSERT_TRUE(thumbnail_testing::Convert("-size 60x20 xc:red -fill blue -draw 'rectangle 30,0 59,19' -quality 95 " +
                                         dir / "wide.jpg"));
  WriteFile(dir / "turned.jpg", thumbnail_testing::WithEXIFOrientation(ReadFile(dir / "wide.jpg"), 6));
  const img::Image image = Decode(dir / "turned.jpg")[0];
  ASSERT_EQ(image.Width, 20);
  ASSERT_EQ(image.Height, 60);
  ExpectNear(PixelAt(image, 10, 5), {255, 0, 0, 255}, 8);
  ExpectNear(PixelAt(image, 10, 55), {0, 0, 255, 255}, 8);
}

// Frames as a viewer shows them: on a 20x20 screen, a red background, then a blue 10x10 square at
// (0, 0), then a green one at (10, 10); the checks cover each frame, laid over the earlier ones.
struct Expected {
  int Frame;
  RGBA TopLeft, BottomRight;
};

void ExpectFrames(const std::vector<img::Image>& frames, const std::vector<Expected>& expected, int tolerance) {
  ASSERT_EQ(frames.size(), expected.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(expected[i].Frame);
    ASSERT_EQ(frames[i].Width, 20);
    ASSERT_EQ(frames[i].Height, 20);
    ExpectNear(PixelAt(frames[i], 5, 5), expected[i].TopLeft, tolerance);
    ExpectNear(PixelAt(frames[i], 15, 15), expected[i].BottomRight, tolerance);
  }
}

const RGBA kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kClear{0, 0, 0, 0};

TEST(DecodeImageTest, GIFFramesKeepOrDisposeWhatCameBefore) {
  TempDir dir;
  // The blue square is disposed to the background (cleared), so the last frame shows no blue.
  ASSERT_TRUE(RunIn(dir.Path(),
                    "convert -dispose none -size 20x20 xc:red -dispose background "
                    "\\( -size 10x10 xc:blue -repage +0+0 \\) -dispose none \\( -size 10x10 xc:lime -repage +10+10 "
                    "\\) -loop 0 anim.gif"));
  // Three frames asked of three: all; two: the first and the middle one.
  ExpectFrames(Decode(dir / "anim.gif", 10), {{0, kRed, kRed}, {1, kBlue, kRed}, {2, kClear, kGreen}}, 0);
  ExpectFrames(Decode(dir / "anim.gif", 2), {{0, kRed, kRed}, {1, kBlue, kRed}}, 0);
}

TEST(DecodeImageTest, AnimatedPNGBlendsAndDisposes) {
  TempDir dir;
  ASSERT_TRUE(RunIn(dir.Path(),
                    "convert -size 20x20 xc:red PNG32:f0.png && convert -size 10x10 xc:blue PNG32:f1.png && "
                    "convert -size 10x10 xc:'rgba(0,255,0,0.5)' PNG32:f2.png"));
  // The blue frame goes back to the red canvas when disposed (2: to the previous); half-transparent green
  // is blended over red.
  WriteFile(dir / "anim.png", img_testing::AnimatedPNG(20, 20,
                                                       {{ReadFile(dir / "f0.png")},
                                                        {ReadFile(dir / "f1.png"), 0, 0, 2, 0},
                                                        {ReadFile(dir / "f2.png"), 10, 10, 0, 1}}));
  ExpectFrames(Decode(dir / "anim.png", 10), {{0, kRed, kRed}, {1, kBlue, kRed}, {2, kRed, {128, 128, 0, 255}}}, 1);
}

TEST(DecodeImageTest, AnimatedWebPAndAVIFSequence) {
  TempDir dir;
  ASSERT_TRUE(RunIn(dir.Path(),
                    "convert -size 20x20 xc:red r.png && convert -size 20x20 xc:blue b.png && "
                    "convert -size 20x20 xc:lime g.png && img2webp -lossless r.png b.png g.png -o anim.webp "
                    ">/dev/null 2>&1 && avifenc -s 10 --min 0 --max 0 r.png b.png g.png seq.avif >/dev/null"));
  for (const char* name : {"anim.webp", "seq.avif"}) {
    SCOPED_TRACE(name);
    ExpectFrames(Decode(dir / name, 10), {{0, kRed, kRed}, {1, kBlue, kBlue}, {2, kGreen, kGreen}}, 3);
    ExpectFrames(Decode(dir / name, 2), {{0, kRed, kRed}, {1, kBlue, kBlue}}, 3);
  }
}

// A photo tagged with a wide-gamut profile: its pixel values mean more saturated colours than the same
// numbers in sRGB. Decoded and thumbnailed, it must show what ImageMagick's own conversion to sRGB
// gives, not the raw numbers (which look washed out).
TEST(DecodeImageTest, ProfilesAreConvertedToSRGBInDecodingAndThumbnails) {
  TempDir dir;
  WriteFile(dir / "adobe.icc", img_testing::AdobeRGBProfile());
  WriteFile(dir / "srgb.icc", img_testing::SRGBProfile());
  const RGBA left{40, 170, 60, 255};
  const std::string picture =
      "-size 800x600 xc:'rgb(40,170,60)' -fill 'rgb(200,60,50)' -draw 'rectangle 400,0 799,599' -profile adobe.icc ";
  for (const char* name : {"adobe.jpg", "adobe.png"}) {
    SCOPED_TRACE(name);
    const std::string quality = std::string(name).ends_with("jpg") ? "-quality 98 " : "";
    ASSERT_TRUE(RunIn(dir.Path(), "convert " + picture + quality + name + " && convert " + name +
                                      " -profile srgb.icc -strip PNG24:reference.png"));
    const img::Image reference = Decode(dir / "reference.png")[0];
    const RGBA wantLeft = PixelAt(reference, 100, 300), wantRight = PixelAt(reference, 700, 300);
    // The conversion matters: the raw numbers are far from sRGB's.
    EXPECT_GT(std::abs(wantLeft.G - left.G) + std::abs(wantLeft.R - left.R), 20);

    const img::Image decoded = Decode(dir / name)[0];
    ExpectNear(PixelAt(decoded, 100, 300), wantLeft, 3);
    ExpectNear(PixelAt(decoded, 700, 300), wantRight, 3);
    auto [thumbnail, error] = img::MakeThumbnail(dir / name);
    ASSERT_TRUE(error.Ok()) << error.Message();
    ASSERT_EQ(thumbnail.Width, 400);
    ExpectNear(PixelAt(thumbnail, 50, 150), wantLeft, 3);
    ExpectNear(PixelAt(thumbnail, 350, 150), wantRight, 3);
  }
}

TEST(DecodeImageTest, DamagedAndOversizedFilesAreErrors) {
  TempDir dir;
  ASSERT_TRUE(RunIn(dir.Path(),
                    "convert -size 64x48 plasma: a.png && convert a.png a.jpg && convert a.png a.gif && "
                    "cwebp -quiet a.png -o a.webp && avifenc -s 10 a.png a.avif >/dev/null"));
  for (const char* name : {"a.png", "a.jpg", "a.gif", "a.webp", "a.avif"}) {
    SCOPED_TRACE(name);
    const std::string whole = ReadFile(dir / name);
    WriteFile(dir / "cut", whole.substr(0, whole.size() / 2));
    EXPECT_FALSE(img::DecodeImage(dir / "cut", 1).second.Ok());
    // Damage inside the coded data, the structure intact.
    std::string broken = whole;
    for (size_t i = broken.size() / 2; i < broken.size() / 2 + 40 && i + 16 < broken.size(); ++i) broken[i] = '\xff';
    WriteFile(dir / "broken", broken);
    static_cast<void>(img::DecodeImage(dir / "broken", 1));  // must not crash; an image or an error
  }
  // 20000 x 20000 is over the full decoding limit, refused before any pixel memory is taken.
  std::string huge = ReadFile(dir / "a.png");
  const std::string ihdr = img_testing::Chunk("IHDR", std::string("\0\0N\x20\0\0N\x20\x08\x02\0\0\0", 13));
  huge.replace(8, ihdr.size(), ihdr);
  WriteFile(dir / "huge.png", huge);
  EXPECT_THAT(img::DecodeImage(dir / "huge.png", 1).second.Message(), testing::HasSubstr("too large"));
}

TEST(DecodeImageTest, FramesAreSpreadEvenlyFromTheFirst) {
  EXPECT_EQ(img::SpreadFrames(1, 10), (std::vector<int>{0}));
  EXPECT_EQ(img::SpreadFrames(4, 10), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(img::SpreadFrames(30, 10), (std::vector<int>{0, 3, 6, 9, 12, 15, 18, 21, 24, 27}));
  EXPECT_EQ(img::SpreadFrames(15, 4), (std::vector<int>{0, 3, 7, 11}));
  EXPECT_EQ(img::SpreadFrames(5, 0), (std::vector<int>{0}));
}

}  // namespace
