#include "score/xyb.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace score {

namespace {

// The opsin absorbance matrix, its bias, and the bias's cube root.
constexpr float kMix[3][3] = {
    {0.30f, 1.0f - 0.078f - 0.30f, 0.078f},
    {0.23f, 1.0f - 0.078f - 0.23f, 0.078f},
    {0.24342268924547819f, 0.20476744424496821f, 1.0f - 0.24342268924547819f - 0.20476744424496821f},
};
constexpr float kBias = 0.0037930732552754493f;
constexpr float kBiasCubeRoot = 0.15595420054f;

// x^(1/3) for the mixed values (bias..1.004): 1/cbrt(x) guessed from the float's bits (its logarithm,
// negated and divided by three), three Newton steps without division, then x * (1/cbrt(x))^2. Plain
// arithmetic, so that the loops around it vectorise. Relative error under 1e-7.
inline float CubeRoot(float x) {
  const float bitsOverThree = static_cast<float>(std::bit_cast<int32_t>(x)) * (1.0f / 3.0f);
  float r = std::bit_cast<float>(0x54a21d2a - static_cast<int32_t>(bitsOverThree));
  for (int i = 0; i < 3; ++i) r = r * ((4.0f / 3.0f) - (x * (1.0f / 3.0f)) * (r * r * r));
  return x * r * r;
}

}  // namespace

void ToPositiveXYB(const float* r, const float* g, const float* b, int count, float* x, float* y, float* bMinusY) {
  for (int i = 0; i < count; ++i) {
    float cone[3];
    for (int k = 0; k < 3; ++k) {
      const float mixed = kMix[k][0] * r[i] + kMix[k][1] * g[i] + kMix[k][2] * b[i] + kBias;
      cone[k] = CubeRoot(std::max(mixed, 0.0f)) - kBiasCubeRoot;
    }
    const float luma = 0.5f * (cone[0] + cone[1]);
    x[i] = 0.5f * (cone[0] - cone[1]) * 14.0f + 0.42f;
    y[i] = luma + 0.01f;
    bMinusY[i] = (cone[2] - luma) + 0.55f;
  }
}

}  // namespace score
