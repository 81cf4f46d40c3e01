#include "score/error_maps.h"

#include <algorithm>
#include <cmath>

namespace score {

namespace {

constexpr float kC2 = 0.0009f;
// Pixels summed side by side, one float accumulator each, so that the sums vectorise without reordering
// any one float sum; a row's sums are small enough for floats, the scale's are kept in doubles.
constexpr int kLanes = 8;

struct PixelErrors {
  float SSIM;
  float Artifact;
  float DetailLost;
};

inline PixelErrors ErrorsAt(const ChannelRow& row, int i) {
  const float mu1 = row.Mean1[i];
  const float mu2 = row.Mean2[i];
  const float meanDifference = mu1 - mu2;
  const float numM = 1.0f - meanDifference * meanDifference;
  const float numS = 2.0f * (row.Product[i] - mu1 * mu2) + kC2;
  const float denomS = (row.Square1[i] - mu1 * mu1) + (row.Square2[i] - mu2 * mu2) + kC2;
  const float ssim = std::max(1.0f - numM * numS / denomS, 0.0f);
  const float edge = (1.0f + std::abs(row.Distorted[i] - mu2)) / (1.0f + std::abs(row.Original[i] - mu1)) - 1.0f;
  return {ssim, std::max(edge, 0.0f), std::max(-edge, 0.0f)};
}

inline float Fourth(float v) {
  const float square = v * v;
  return square * square;
}

struct LaneSums {
  float Sum[6][kLanes] = {};

  void Add(int lane, const PixelErrors& e) {
    Sum[0][lane] += e.SSIM;
    Sum[1][lane] += Fourth(e.SSIM);
    Sum[2][lane] += e.Artifact;
    Sum[3][lane] += Fourth(e.Artifact);
    Sum[4][lane] += e.DetailLost;
    Sum[5][lane] += Fourth(e.DetailLost);
  }
  double Total(int map) const {
    double total = 0;
    for (float lane : Sum[map]) total += lane;
    return total;
  }
};

}  // namespace

void AddErrorRow(const ChannelRow& row, int count, ErrorSums& sums) {
  LaneSums lanes;
  int i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    for (int lane = 0; lane < kLanes; ++lane) lanes.Add(lane, ErrorsAt(row, i + lane));
  }
  for (; i < count; ++i) lanes.Add(0, ErrorsAt(row, i));
  sums.SSIM += lanes.Total(0);
  sums.SSIM4 += lanes.Total(1);
  sums.Artifact += lanes.Total(2);
  sums.Artifact4 += lanes.Total(3);
  sums.DetailLost += lanes.Total(4);
  sums.DetailLost4 += lanes.Total(5);
}

ChannelNorms Norms(const ErrorSums& sums, double pixels) {
  const auto fourthRoot = [&](double sum) { return std::sqrt(std::sqrt(sum / pixels)); };
  return {
      {sums.SSIM / pixels, fourthRoot(sums.SSIM4)},
      {sums.Artifact / pixels, fourthRoot(sums.Artifact4)},
      {sums.DetailLost / pixels, fourthRoot(sums.DetailLost4)},
  };
}

}  // namespace score
