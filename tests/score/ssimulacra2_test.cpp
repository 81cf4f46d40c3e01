#include "score/ssimulacra2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

using score::Picture;

// Edges, gradients and fine detail in every channel, the same for the same size.
Picture Texture(int width, int height, int channels) {
  Picture picture{width, height, channels, {}};
  picture.Bytes.reserve(static_cast<std::size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture.Bytes.push_back(static_cast<uint8_t>((x * 7 + y * 3) % 256));
      picture.Bytes.push_back(static_cast<uint8_t>(((x / 5 + y / 7) % 2) * 160 + 40));
      picture.Bytes.push_back(static_cast<uint8_t>((x * y) % 199));
      if (channels == 4) picture.Bytes.push_back(static_cast<uint8_t>(x < width / 3 ? 0 : (x < width / 2 ? 128 : 255)));
    }
  }
  return picture;
}

// The picture with every colour value moved by up to amplitude, as a lossy encoder would.
Picture WithNoise(Picture picture, int amplitude) {
  uint32_t state = 12345;
  for (std::size_t i = 0; i < picture.Bytes.size(); ++i) {
    if (picture.Channels == 4 && i % 4 == 3) continue;
    state = state * 1103515245 + 12345;
    const int delta = static_cast<int>((state >> 16) % (2 * amplitude + 1)) - amplitude;
    picture.Bytes[i] = static_cast<uint8_t>(std::clamp(picture.Bytes[i] + delta, 0, 255));
  }
  return picture;
}

// The picture without its alpha channel: each pixel's colour as it is, or composited on an 8-bit grey.
Picture WithoutAlpha(const Picture& picture, int background = -1) {
  Picture rgb{picture.Width, picture.Height, 3, {}};
  for (std::size_t at = 0; at < picture.Bytes.size(); at += 4) {
    const int alpha = picture.Bytes[at + 3];
    for (int c = 0; c < 3; ++c) {
      const int value = picture.Bytes[at + c];
      rgb.Bytes.push_back(
          static_cast<uint8_t>(background < 0 ? value : (value * alpha + background * (255 - alpha) + 127) / 255));
    }
  }
  return rgb;
}

double Score(const Picture& original, const Picture& distorted) {
  const auto [score, error] = score::SSIMULACRA2(original, distorted);
  EXPECT_FALSE(error) << error.Message();
  return score;
}

TEST(SSIMULACRA2, GivesTheSamePixels100) {
  // The smallest size, odd sizes that leave a 1-pixel edge at every halving, more than one strip of
  // columns, and transparent pixels.
  const Picture pictures[] = {Texture(8, 8, 3), Texture(9, 13, 3), Texture(300, 260, 3), Texture(70, 40, 4)};
  for (const Picture& picture : pictures) {
    EXPECT_EQ(Score(picture, picture), 100.0) << picture.Width << "x" << picture.Height;
  }
}

TEST(SSIMULACRA2, ScoresMoreNoiseLower) {
  const Picture original = Texture(200, 150, 3);
  const double slight = Score(original, WithNoise(original, 3));
  const double strong = Score(original, WithNoise(original, 30));
  EXPECT_LT(slight, 100.0);
  EXPECT_LT(strong, slight - 10);
}

TEST(SSIMULACRA2, RefusesPairsItCannotScore) {
  Picture grey = Texture(16, 16, 3);
  grey.Channels = 1;
  Picture cut = Texture(16, 16, 3);
  cut.Bytes.pop_back();
  Picture negativeGamma = Texture(16, 16, 3);
  negativeGamma.EncodingGamma = -1;
  const struct Case {
    Picture Original;
    Picture Distorted;
    std::string Message;
  } cases[] = {
      {Texture(16, 16, 3), Texture(16, 17, 3), "pictures of different sizes cannot be scored: 16x16 and 16x17"},
      {Texture(7, 16, 3), Texture(7, 16, 3), "a picture of 7x16 is too small to score (8x8 at least)"},
      {grey, grey, "a picture to score has 1 channels, not 3 (RGB) or 4 (RGBA)"},
      {Texture(16, 16, 3), cut, "a picture to score of 16x16 has 767 bytes"},
      {negativeGamma, Texture(16, 16, 3), "a picture to score has the encoding gamma -1.000000"},
  };
  for (const Case& c : cases) {
    const auto [score, error] = score::SSIMULACRA2(c.Original, c.Distorted);
    EXPECT_EQ(error.Message(), c.Message);
  }
}

TEST(SSIMULACRA2, IgnoresColoursUnderTransparentPixels) {
  const Picture original = Texture(64, 48, 4);
  Picture distorted = original;
  for (std::size_t at = 0; at < distorted.Bytes.size(); at += 4) {
    if (distorted.Bytes[at + 3] == 0) std::fill_n(distorted.Bytes.begin() + at, 3, uint8_t{255});
  }
  EXPECT_EQ(Score(original, distorted), 100.0);
}

TEST(SSIMULACRA2, ScoresAnOpaqueAlphaChannelAsPlainColours) {
  Picture original = Texture(64, 48, 4);
  for (std::size_t at = 3; at < original.Bytes.size(); at += 4) original.Bytes[at] = 255;
  const Picture distorted = WithNoise(WithoutAlpha(original), 8);
  EXPECT_DOUBLE_EQ(Score(original, distorted), Score(WithoutAlpha(original), distorted));
}

TEST(SSIMULACRA2, CountsTheWorseBackground) {
  // The distorted picture has no alpha: where the original is transparent it shows its own black, which
  // is close to the dark background and far from the bright one.
  Picture original = Texture(64, 48, 4);
  Picture distorted = WithoutAlpha(original);
  for (std::size_t at = 0; at < original.Bytes.size(); at += 4) {
    if (original.Bytes[at + 3] == 0) std::fill_n(distorted.Bytes.begin() + at / 4 * 3, 3, uint8_t{0});
  }
  const double onDark = Score(WithoutAlpha(original, 26), distorted);
  const double onBright = Score(WithoutAlpha(original, 230), distorted);
  ASSERT_LT(onBright, onDark - 10);
  EXPECT_NEAR(Score(original, distorted), onBright, 0.5);
}

}  // namespace
