#include "score/ssimulacra2.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "score/blur.h"
#include "score/final_score.h"
#include "score/half_rows.h"
#include "score/picture_rows.h"
#include "score/scale_measure.h"

namespace score {

namespace {

constexpr int kScales = 6;
constexpr int kSmallest = 8;  // the smallest picture, and the size below which no further scale is made

std::string SizeText(const Picture& picture) {
  return std::to_string(picture.Width) + "x" + std::to_string(picture.Height);
}

base::Error CheckPicture(const Picture& picture) {
  if (picture.Channels != 3 && picture.Channels != 4) {
    return base::Error::New("a picture to score has " + std::to_string(picture.Channels) +
                            " channels, not 3 (RGB) or 4 (RGBA)");
  }
  const auto expected = static_cast<std::size_t>(std::max(picture.Width, 0)) *
                        static_cast<std::size_t>(std::max(picture.Height, 0)) * picture.Channels;
  if (picture.Width <= 0 || picture.Height <= 0 || picture.Bytes.size() != expected) {
    return base::Error::New("a picture to score of " + SizeText(picture) + " has " +
                            std::to_string(picture.Bytes.size()) + " bytes");
  }
  if (!(picture.EncodingGamma >= 0) || !std::isfinite(picture.EncodingGamma)) {
    return base::Error::New("a picture to score has the encoding gamma " + std::to_string(picture.EncodingGamma));
  }
  return {};
}

base::Error CheckPair(const Picture& original, const Picture& distorted) {
  if (auto error = CheckPicture(original)) return error;
  if (auto error = CheckPicture(distorted)) return error;
  if (original.Width != distorted.Width || original.Height != distorted.Height) {
    return base::Error::New("pictures of different sizes cannot be scored: " + SizeText(original) + " and " +
                            SizeText(distorted));
  }
  if (original.Width < kSmallest || original.Height < kSmallest) {
    return base::Error::New("a picture of " + SizeText(original) + " is too small to score (8x8 at least)");
  }
  return {};
}

bool Opaque(const Picture& picture) {
  if (picture.Channels != 4) return true;
  for (std::size_t at = 3; at < picture.Bytes.size(); at += 4) {
    if (picture.Bytes[at] != 255) return false;
  }
  return true;
}

// How many scales the metric measures: each after the first is the one before halved (rounding up), as
// long as that one is 8x8 or more. A picture that may be scored has two at least.
int ScaleCount(int width, int height) {
  int count = 1;
  for (; count < kScales && width >= kSmallest && height >= kSmallest; ++count) {
    width = (width + 1) / 2;
    height = (height + 1) / 2;
  }
  return count;
}

// The score with transparent pixels composited on background. The first half scale is made as it is
// read, from the pictures' own bytes; the smaller ones are kept in floats (a sixteenth of the pixels).
double ScoreOn(const Picture& original, const Picture& distorted, float background) {
  const int scaleCount = ScaleCount(original.Width, original.Height);
  const BlurWeights weights = GaussianWeights();
  const auto measure = [&](const LinearRows& a, const LinearRows& b, int scale) {
    const SSIMChannels withSSIM{WeighsSSIM(0, scale, scaleCount), WeighsSSIM(1, scale, scaleCount),
                                WeighsSSIM(2, scale, scaleCount)};
    return MeasureScale(a, b, weights, withSSIM);
  };
  const PictureRows fullOriginal(original, background);
  const PictureRows fullDistorted(distorted, background);
  const HalfRows halfOriginal(fullOriginal);
  const HalfRows halfDistorted(fullDistorted);
  std::vector<ScaleNorms> scales{measure(fullOriginal, fullDistorted, 0), measure(halfOriginal, halfDistorted, 1)};
  if (scaleCount == 2) return FinalScore(scales);
  LinearImage smallOriginal = Halve(halfOriginal);
  LinearImage smallDistorted = Halve(halfDistorted);
  for (int scale = 2;; ++scale) {
    scales.push_back(measure(smallOriginal, smallDistorted, scale));
    if (scale + 1 == scaleCount) break;
    smallOriginal = Halve(smallOriginal);
    smallDistorted = Halve(smallDistorted);
  }
  return FinalScore(scales);
}

}  // namespace

std::pair<double, base::Error> SSIMULACRA2(const Picture& original, const Picture& distorted) {
  if (auto error = CheckPair(original, distorted)) return {0.0, error};
  if (original.Channels == 3) return {ScoreOn(original, distorted, 0.5f), {}};
  // An original with alpha: the worse of a dark and a bright background. Where neither picture has a
  // transparent pixel, both give the same score.
  const double dark = ScoreOn(original, distorted, 0.1f);
  if (Opaque(original) && Opaque(distorted)) return {dark, {}};
  return {std::min(dark, ScoreOn(original, distorted, 0.9f)), {}};
}

}  // namespace score
