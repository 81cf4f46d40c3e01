#include "score/error_maps.h"

#include <algorithm>
#include <cmath>

namespace score {

namespace {

constexpr float kC2 = 0.0009f;
// A row is taken in chunks: each pixel's errors into arrays first, then summed side by side in kLanes
// float accumulators, so that both loops vectorise without reordering any one float sum. A row's sums
// (a strip's width) are small enough for floats; the scale's are kept in doubles.
constexpr int kChunk = 64;
constexpr int kLanes = 8;

struct ChunkErrors {
  float SSIM[kChunk];
  float Artifact[kChunk];
  float DetailLost[kChunk];
};

void ComputeSSIM(const ChannelRow& row, int from, int count, float* out) {
  const float* __restrict mean1 = row.Mean1 + from;
  const float* __restrict mean2 = row.Mean2 + from;
  const float* __restrict square1 = row.Square1 + from;
  const float* __restrict square2 = row.Square2 + from;
  const float* __restrict product = row.Product + from;
  float* __restrict ssim = out;
  for (int i = 0; i < count; ++i) {
    const float mu1 = mean1[i];
    const float mu2 = mean2[i];
    const float meanDifference = mu1 - mu2;
    const float numM = 1.0f - meanDifference * meanDifference;
    const float numS = 2.0f * (product[i] - mu1 * mu2) + kC2;
    const float denomS = (square1[i] - mu1 * mu1) + (square2[i] - mu2 * mu2) + kC2;
    ssim[i] = std::max(1.0f - numM * numS / denomS, 0.0f);
  }
}

void ComputeEdges(const ChannelRow& row, int from, int count, float* artifactOut, float* detailLostOut) {
  const float* __restrict original = row.Original + from;
  const float* __restrict distorted = row.Distorted + from;
  const float* __restrict mean1 = row.Mean1 + from;
  const float* __restrict mean2 = row.Mean2 + from;
  float* __restrict artifact = artifactOut;
  float* __restrict detailLost = detailLostOut;
  for (int i = 0; i < count; ++i) {
    const float edge = (1.0f + std::abs(distorted[i] - mean2[i])) / (1.0f + std::abs(original[i] - mean1[i])) - 1.0f;
    artifact[i] = std::max(edge, 0.0f);
    detailLost[i] = std::max(-edge, 0.0f);
  }
}

// Sums of each map and its fourth powers, kLanes side by side.
struct LaneSums {
  float Sum[6][kLanes] = {};

  // Adds a chunk of one map (0 SSIM, 1 artefacts, 2 detail lost); a chunk's unused end holds zeros.
  void Add(int map, const float* values) {
    float* sum = Sum[2 * map];
    float* sum4 = Sum[2 * map + 1];
    for (int i = 0; i < kChunk; i += kLanes) {
      for (int lane = 0; lane < kLanes; ++lane) {
        const float square = values[i + lane] * values[i + lane];
        sum[lane] += values[i + lane];
        sum4[lane] += square * square;
      }
    }
  }

  double Total(int at) const {
    double total = 0;
    for (float lane : Sum[at]) total += lane;
    return total;
  }
};

}  // namespace

void AddErrorRow(const ChannelRow& row, int count, ErrorSums& sums) {
  ChunkErrors chunk{};
  LaneSums lanes;
  for (int from = 0; from < count; from += kChunk) {
    const int n = std::min(kChunk, count - from);
    if (row.Product) {
      ComputeSSIM(row, from, n, chunk.SSIM);
      std::fill(chunk.SSIM + n, chunk.SSIM + kChunk, 0.0f);
      lanes.Add(0, chunk.SSIM);
    }
    ComputeEdges(row, from, n, chunk.Artifact, chunk.DetailLost);
    std::fill(chunk.Artifact + n, chunk.Artifact + kChunk, 0.0f);
    std::fill(chunk.DetailLost + n, chunk.DetailLost + kChunk, 0.0f);
    lanes.Add(1, chunk.Artifact);
    lanes.Add(2, chunk.DetailLost);
  }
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
