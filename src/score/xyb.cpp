#include "score/xyb.h"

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

// x^(1/3) for the mixed values (bias..1.004) in plain arithmetic without branches, so that the loop
// around it vectorises: r = 1/cbrt(x) guessed from the float's bits (its logarithm, negated and divided by
// three) and refined by two Newton steps without division; then c = x * r^2 and one Newton step on c.
// Relative error under 1e-7.
inline float CubeRoot(float x) {
  const float bitsOverThree = static_cast<float>(std::bit_cast<int32_t>(x)) * (1.0f / 3.0f);
  const float third = x * (1.0f / 3.0f);
  const auto step = [third](float r) { return r * ((4.0f / 3.0f) - third * (r * r * r)); };
  const float r = step(step(std::bit_cast<float>(0x54a21d2a - static_cast<int32_t>(bitsOverThree))));
  const float c = x * r * r;
  return c - (c * c * c - x) * (r * r) * (1.0f / 3.0f);
}

// One cone's response. Linear light is never negative, so the mix is at least the bias (the reference's
// clamp at zero never acts).
inline float Cone(int k, float r, float g, float b) {
  return CubeRoot(kMix[k][0] * r + kMix[k][1] * g + kMix[k][2] * b + kBias) - kBiasCubeRoot;
}

}  // namespace

void ToPositiveXYB(const float* __restrict r, const float* __restrict g, const float* __restrict b, int count,
                   float* __restrict x, float* __restrict y, float* __restrict bMinusY) {
  for (int i = 0; i < count; ++i) {
    const float l = Cone(0, r[i], g[i], b[i]);
    const float m = Cone(1, r[i], g[i], b[i]);
    const float s = Cone(2, r[i], g[i], b[i]);
    const float luma = 0.5f * (l + m);
    x[i] = 0.5f * (l - m) * 14.0f + 0.42f;
    y[i] = luma + 0.01f;
    bMinusY[i] = (s - luma) + 0.55f;
  }
}

}  // namespace score
