#pragma once

#include <array>

namespace score {

// The metric's Gaussian blur (sigma 1.5) as the reference computes it: Charalampidis's recursive filter
// of truncated cosines, with zero outside the picture. That filter's response to one input is finite,
// 2 * kBlurReach + 1 values centred on it, so it is applied here as those weights, taken from a run of the
// recurrence itself: the same filter without the recurrence's serial dependency between outputs.
inline constexpr int kBlurReach = 4;

// Weight[d]: the weight of the inputs d columns (or rows) away from the output.
struct BlurWeights {
  std::array<float, kBlurReach + 1> Weight;
};

BlurWeights GaussianWeights();

// out[i], for i in [0, count), is the blur of in at i + kBlurReach: in holds count + 2 * kBlurReach values.
void BlurRow(const BlurWeights& weights, const float* in, int count, float* out);

// out[i] is the blur down column i, centred on rows[kBlurReach]: rows[t] is the row t - kBlurReach away.
void BlurColumns(const BlurWeights& weights, const float* const* rows, int count, float* out);

}  // namespace score
