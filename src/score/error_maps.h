#pragma once

#include <array>

namespace score {

// One channel at one scale around each pixel: both pictures' values, their blurred means, the blurred
// squares and the blurred product. Rows of count values each; without the last three (null), the SSIM
// map is left out.
struct ChannelRow {
  const float* Original;
  const float* Distorted;
  const float* Mean1;
  const float* Mean2;
  const float* Square1;
  const float* Square2;
  const float* Product;
};

// The three error maps of one channel summed over a scale, each with its fourth powers: 1 - SSIM (without
// the luminance term's division, which the metric drops), the edges only the distorted picture has
// (artefacts: ringing, blocks, banding) and the edges it lost (blur, smearing).
struct ErrorSums {
  double SSIM = 0;
  double SSIM4 = 0;
  double Artifact = 0;
  double Artifact4 = 0;
  double DetailLost = 0;
  double DetailLost4 = 0;
};

void AddErrorRow(const ChannelRow& row, int count, ErrorSums& sums);

// Each map's 1-norm (mean) and 4-norm over `pixels`.
struct ChannelNorms {
  std::array<double, 2> SSIM;
  std::array<double, 2> Artifact;
  std::array<double, 2> DetailLost;
};

ChannelNorms Norms(const ErrorSums& sums, double pixels);

}  // namespace score
