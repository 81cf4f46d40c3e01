#include <gtest/gtest.h>

#include <vector>

#include "img/image_builder.h"

namespace {

// A wide screen with a picture in its middle band, the rest blank: pushed once as rows of transparent
// pixels and once through the blank-row path, the thumbnails must be the same.
img::Image BuildBanded(int width, int height, bool blankPath) {
  img::ImageBuilder builder;
  EXPECT_FALSE(builder.SetImageSize(width, height));
  builder.Start({width, height}, 4);
  const std::vector<uint8_t> transparent(static_cast<size_t>(width) * 4, 0);
  std::vector<uint8_t> picture(static_cast<size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    if (y < height / 3 || y >= 2 * height / 3) {
      blankPath ? builder.PushBlankRow() : builder.PushRow(transparent.data());
      continue;
    }
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 7 + y * 13);
    builder.PushRow(picture.data());
  }
  return builder.Finish();
}

TEST(ImageBuilderTest, BlankRowsGiveWhatTransparentRowsGive) {
  struct Case {
    int Width, Height;
  } cases[] = {{3000, 90}, {90, 3000}, {1200, 1200}, {300, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
    const img::Image fast = BuildBanded(c.Width, c.Height, true);
    const img::Image slow = BuildBanded(c.Width, c.Height, false);
    EXPECT_EQ(fast.Width, slow.Width);
    EXPECT_EQ(fast.Height, slow.Height);
    EXPECT_EQ(fast.Channels, 4);
    EXPECT_EQ(fast.Pixels, slow.Pixels);
  }
}

}  // namespace
