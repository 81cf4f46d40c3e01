/*
 * Checks which tiles the preview takes from a big picture, and that a smaller one gets no preview.
 * The source is a synthetic grey picture whose values depend on position, so a tile copied from
 * the wrong place shows in the sampled pixels.
 */
#include "cjpeg_mod/preview_picture.h"

#include <gtest/gtest.h>

namespace tools {
namespace {

SourcePicture GreyPicture(int width, int height) {
  SourcePicture picture;
  picture.Width = width;
  picture.Height = height;
  picture.Pixels = JCS_GRAYSCALE;
  // Rounds up to a multiple of 32: a width of 2148 is padded to 2176. The fill below covers the
  // padding as well.
  picture.PaddedWidth = (width + 31) / 32 * 32;
  picture.PaddedHeight = (height + 31) / 32 * 32;
  picture.MakePlanes(1);
  for (int y = 0; y < picture.PaddedHeight; ++y) {
    for (int x = 0; x < picture.PaddedWidth; ++x) {
      picture.Row(0, y)[x] = static_cast<std::uint8_t>((x * 7 + y * 13) % 251);
    }
  }
  return picture;
}

TEST(PreviewPicture, TakesOneTileInThreeOfEveryThirdRowOfTiles) {
  const SourcePicture picture = GreyPicture(2048 + 100, 1152 + 60);  // 16 x 9 whole tiles and a rest
  const std::optional<SourcePicture> preview = PreviewOf(picture);
  ASSERT_TRUE(preview);
  // Of 16 whole tiles across, those at 0, 3, 6, 9, 12 and 15 are taken; of 9 down, those at 0, 3
  // and 6.
  EXPECT_EQ(preview->Width, 6 * 128);
  EXPECT_EQ(preview->Height, 3 * 128);
  for (int y = 0; y < preview->Height; y += 37) {
    for (int x = 0; x < preview->Width; x += 29) {
      // Preview column 130 is column 2 of tile 1, which comes from source tile 3: 3 * 128 + 2 =
      // 386.
      const int sourceX = x / 128 * 3 * 128 + x % 128;
      const int sourceY = y / 128 * 3 * 128 + y % 128;
      ASSERT_EQ(preview->Row(0, y)[x], picture.Row(0, sourceY)[sourceX]) << x << "," << y;
    }
  }
  const score::Picture rgb = RGBOf(*preview);
  // The green byte of pixel 130 in the first row: grey is repeated across the three channels.
  EXPECT_EQ(rgb.Bytes[3 * 130 + 1], preview->Row(0, 0)[130]);
  EXPECT_TRUE(preview->Markers.empty());
}

TEST(PreviewPicture, LeavesAPictureThatIsNotBigAsItIs) { EXPECT_FALSE(PreviewOf(GreyPicture(1600, 1200))); }

}  // namespace
}  // namespace tools
