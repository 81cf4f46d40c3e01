/*
 * Checks that img::ReadImageShape reports format, displayed size and frame count, and returns an
 * error for files that are cut short, promise too many frames or are no supported image. Sample
 * files are made in a temporary folder by command-line tools such as convert, cwebp and avifenc,
 * which must be installed; AnimatedPNG and WithEXIFOrientation assemble the special ones from
 * those files' bytes. Lookups go through ShapeOf, and a shape is compared only once its error is
 * known to be Ok.
 */
#include "img/image_shape.h"

#include <gtest/gtest.h>

#include <string>

#include "img/animation_fixtures.h"
#include "img/thumbnail_fixtures.h"
#include "support/test_support.h"

namespace {

using img::ImageShape;
using img_testing::RunIn;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Name must match the file that Command writes, because the test opens the result by that name.
// Helper files such as p.png land in the same folder and are overwritten by later cases.
struct ShapeCase {
  const char* Name;
  const char* Command;  // makes the file NAME in the current folder
  ImageShape Shape;
};

// Still and animated files of every format, made by Debian's tools; each also cut short.
const ShapeCase kCases[] = {
    {"still.png", "convert -size 30x20 xc:red still.png", {"png", 30, 20, 1}},
    {"interlaced.png", "convert -size 33x7 xc:red -interlace PNG interlaced.png", {"png", 33, 7, 1}},
    {"baseline.jpg", "convert -size 30x20 xc:red baseline.jpg", {"jpg", 30, 20, 1}},
    {"progressive.jpg", "convert -size 300x200 plasma: -interlace JPEG progressive.jpg", {"jpg", 300, 200, 1}},
    {"still.gif", "convert -size 30x20 xc:red still.gif", {"gif", 30, 20, 1}},
    {"anim.gif", "convert -size 30x20 xc:red xc:lime xc:blue -loop 0 anim.gif", {"gif", 30, 20, 3}},
    {"lossy.webp", "convert -size 30x20 plasma: p.png && cwebp -quiet p.png -o lossy.webp", {"webp", 30, 20, 1}},
    {"lossless.webp",
     "convert -size 31x21 xc:red p.png && cwebp -quiet -lossless p.png -o lossless.webp",
     {"webp", 31, 21, 1}},
    {"alpha.webp",
     "convert -size 30x20 xc:none -fill red -draw 'rectangle 0,0 9,9' PNG32:p.png && "
     "cwebp -quiet p.png -o alpha.webp",
     {"webp", 30, 20, 1}},
    {"anim.webp",
     "convert -size 30x20 xc:red xc:lime xc:blue -loop 0 a.gif && gif2webp -quiet a.gif -o anim.webp",
     {"webp", 30, 20, 3}},
    {"still.avif",
     "convert -size 30x20 plasma: p.png && avifenc -s 10 p.png still.avif >/dev/null",
     {"avif", 30, 20, 1}},
    {"alpha.avif",
     "convert -size 30x20 xc:none -fill red -draw 'rectangle 0,0 9,9' PNG32:p.png && "
     "avifenc -s 10 p.png alpha.avif >/dev/null",
     {"avif", 30, 20, 1}},
    {"sequence.avif",
     "convert -size 30x20 xc:red r.png && convert -size 30x20 xc:blue b.png && "
     "avifenc -s 10 r.png b.png r.png b.png sequence.avif >/dev/null",
     {"avif", 30, 20, 4}},
};

std::pair<ImageShape, base::Error> ShapeOf(const std::string& path) { return img::ReadImageShape(path); }

TEST(ImageShapeTest, ReadsSizeAndFramesOfEveryFormatAndRefusesCutFiles) {
  TempDir dir;
  for (const ShapeCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    // The steps of a command are joined with &&, so a tool that fails stops this test here instead
    // of leaving a stale helper file to be measured.
    ASSERT_TRUE(RunIn(dir.Path(), c.Command));
    const std::string path = dir / c.Name;
    auto [shape, error] = ShapeOf(path);
    ASSERT_TRUE(error.Ok()) << error.Message();
    EXPECT_EQ(shape, c.Shape);

    const std::string whole = ReadFile(path);
    // A 1000-byte file is tried at 999, 600 and 16 bytes. The first cut shows that a readable
    // header is not enough: the file must be complete to its last byte. A sample of 16 bytes or
    // fewer would be written whole by the last cut and wrongly expected to fail.
    for (const size_t keep : {whole.size() - 1, whole.size() * 6 / 10, size_t{16}}) {
      WriteFile(dir / "cut", whole.substr(0, keep));
      auto [cutShape, cutError] = ShapeOf(dir / "cut");
      EXPECT_FALSE(cutError.Ok()) << "kept " << keep << " of " << whole.size() << " bytes";
    }
  }
}

TEST(ImageShapeTest, AnimatedPNGCountsItsFrames) {
  TempDir dir;
  ASSERT_TRUE(RunIn(dir.Path(),
                    "convert -size 40x30 xc:red PNG32:f0.png && "
                    "convert -size 10x10 xc:blue PNG32:f1.png && convert -size 20x5 xc:lime PNG32:f2.png"));
  // The second and third frames are smaller than the canvas and placed at offsets within it, so
  // the expected 40x30 can only be the size of the whole animation, not that of its latest frame.
  const std::string apng = img_testing::AnimatedPNG(
      40, 30, {{ReadFile(dir / "f0.png")}, {ReadFile(dir / "f1.png"), 5, 5}, {ReadFile(dir / "f2.png"), 0, 20}});
  WriteFile(dir / "anim.png", apng);
  auto [shape, error] = ShapeOf(dir / "anim.png");
  ASSERT_TRUE(error.Ok()) << error.Message();
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(shape, (ImageShape{"png", 40, 30, 3}));

  // acTL promising a frame more than the file holds.
  std::string lying = apng;
  // The frame count follows the four letters of the chunk type as a big-endian 32-bit number, so
  // its lowest byte is 4 + 3 = 7 past the start of the name. Setting it to 4 claims one frame more
  // than the three present.
  const size_t count = lying.find("acTL") + 7;
  lying[count] = 4;
  WriteFile(dir / "lying.png", lying);
  EXPECT_FALSE(ShapeOf(dir / "lying.png").second.Ok());
}

// EXIF orientations 5 to 8 are quarter turns: the displayed width is the stored height.
TEST(ImageShapeTest, JPEGSizeIsAsDisplayed) {
  TempDir dir;
  ASSERT_TRUE(thumbnail_testing::Convert("-size 60x20 xc:red " + dir / "wide.jpg"));
  const std::string jpeg = ReadFile(dir / "wide.jpg");
  for (const int orientation : {1, 3, 5, 6, 8}) {
    SCOPED_TRACE(orientation);
    WriteFile(dir / "turned.jpg", thumbnail_testing::WithEXIFOrientation(jpeg, static_cast<uint16_t>(orientation)));
    auto [shape, error] = ShapeOf(dir / "turned.jpg");
    ASSERT_TRUE(error.Ok()) << error.Message();
    // The stored picture stays 60x20 throughout and only the tag changes: 1 and 3 keep that size,
    // while 5, 6 and 8 give 20x60.
    EXPECT_EQ(shape, orientation >= 5 ? (ImageShape{"jpg", 20, 60, 1}) : (ImageShape{"jpg", 60, 20, 1}));
  }
}

TEST(ImageShapeTest, RefusesWhatIsNoImage) {
  TempDir dir;
  // The names also serve as file names. A BMP header is refused here although format detection
  // elsewhere knows it, and a PNG signature without any chunk after it does not count as an image.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"text", "hello, this is not an image"},
      {"bmp", "BM" + std::string(60, '\0')},
      {"png-signature-only", "\x89PNG\r\n\x1a\n"},
      {"riff-not-webp", "RIFF\x04\0\0\0WAVE"},
  };
  for (const auto& [name, content] : cases) {
    SCOPED_TRACE(name);
    WriteFile(dir / name, content);
    EXPECT_FALSE(ShapeOf(dir / name).second.Ok());
  }
  // A file that cannot be opened is reported through the same error value as bad content.
  EXPECT_FALSE(ShapeOf(dir / "missing").second.Ok());
}

}  // namespace
