#include "cwebp_adapter/upright.h"

#include <gtest/gtest.h>

#include <vector>

namespace tools {
namespace {

// The picture "1 2 3 / 4 5 6" as it shows for each EXIF orientation, by the orientation's own words (for
// 6: the stored top row is the right side, the stored left column the top).
TEST(Upright, TurnsAndMirrorsAsEachOrientationSays) {
  const Pixels stored{3, 2, 1, {1, 2, 3, 4, 5, 6}};
  struct Case {
    int Orientation;
    int Width;
    std::vector<uint8_t> Upright;
  };
  const Case cases[] = {
      {1, 3, {1, 2, 3, 4, 5, 6}}, {2, 3, {3, 2, 1, 6, 5, 4}}, {3, 3, {6, 5, 4, 3, 2, 1}}, {4, 3, {4, 5, 6, 1, 2, 3}},
      {5, 2, {1, 4, 2, 5, 3, 6}}, {6, 2, {4, 1, 5, 2, 6, 3}}, {7, 2, {6, 3, 5, 2, 4, 1}}, {8, 2, {3, 6, 2, 5, 1, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Orientation);
    const Size size = UprightSize(stored, c.Orientation);
    ASSERT_EQ(size.Width, c.Width);
    ASSERT_EQ(size.Height, 6 / c.Width);
    std::vector<uint8_t> upright(6);
    for (int y = 0; y < size.Height; ++y) UprightRow(stored, c.Orientation, y, &upright[y * size.Width]);
    EXPECT_EQ(upright, c.Upright);
  }
}

TEST(Upright, MovesWholePixels) {
  const Pixels stored{2, 1, 3, {10, 11, 12, 20, 21, 22}};
  std::vector<uint8_t> row(6);
  UprightRow(stored, 2, 0, row.data());
  EXPECT_EQ(row, (std::vector<uint8_t>{20, 21, 22, 10, 11, 12}));
}

}  // namespace
}  // namespace tools
