#include "score/blur.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace score {

namespace {

constexpr double kSigma = 1.5;

// The recursive filter's parameters: three second-order sections, each y[n] = In * (x[n - N - 1] +
// x[n + N - 1]) - Prev * y[n - 1] - y[n - 2], the output their sum.
struct Recursion {
  int N;
  double In[3];
  double Prev[3];
};

double Determinant(const double m[3][3]) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The sections' weights for sigma, solved as the method prescribes: the frequencies of three truncated
// cosines, and the linear system that gives their sum the Gaussian's area, second moment and spectrum.
Recursion SolveRecursion(double sigma) {
  const int n = static_cast<int>(std::round(3.2795 * sigma + 0.2546));
  double omega[3];
  for (int k = 0; k < 3; ++k) omega[k] = (2 * k + 1) * std::numbers::pi / (2.0 * n);
  const double sign[3] = {1, -1, 1};
  double p[3];
  double r[3];
  double rho[3];
  for (int k = 0; k < 3; ++k) {
    p[k] = sign[k] / std::tan(0.5 * omega[k]);
    r[k] = sign[k] * p[k] * p[k] / std::sin(omega[k]);
    rho[k] = std::exp(-0.5 * sigma * sigma * omega[k] * omega[k]) / n;
  }
  const double d13 = p[0] * r[1] - r[0] * p[1];
  const double zeta15 = (p[1] * r[2] - r[1] * p[2]) / d13;
  const double zeta35 = (p[2] * r[0] - r[2] * p[0]) / d13;
  const double system[3][3] = {{p[0], p[1], p[2]}, {r[0], r[1], r[2]}, {zeta15, zeta35, 1}};
  const double goal[3] = {1, n * n - sigma * sigma, zeta15 * rho[0] + zeta35 * rho[1] + rho[2]};

  Recursion recursion{n, {}, {}};
  const double determinant = Determinant(system);
  for (int k = 0; k < 3; ++k) {
    double replaced[3][3];  // Cramer's rule: column k replaced by the goal
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 3; ++column) replaced[row][column] = column == k ? goal[row] : system[row][column];
    }
    const double beta = Determinant(replaced) / determinant;
    recursion.In[k] = -beta * std::cos(omega[k] * (n + 1));
    recursion.Prev[k] = -2 * std::cos(omega[k]);
  }
  return recursion;
}

}  // namespace

BlurWeights GaussianWeights() {
  const Recursion recursion = SolveRecursion(kSigma);
  // The response to one input at `at`, read at every output the recurrence produces.
  const int at = 4 * recursion.N;
  std::vector<double> response(8 * recursion.N);
  double y1[3] = {};
  double y2[3] = {};
  for (int n = 0; n < static_cast<int>(response.size()); ++n) {
    const double in = (n - recursion.N - 1 == at ? 1 : 0) + (n + recursion.N - 1 == at ? 1 : 0);
    for (int k = 0; k < 3; ++k) {
      const double y = recursion.In[k] * in - recursion.Prev[k] * y1[k] - y2[k];
      y2[k] = y1[k];
      y1[k] = y;
      response[n] += y;
    }
  }
  BlurWeights weights{};
  for (int d = 0; d <= kBlurReach; ++d) weights.Weight[d] = static_cast<float>(response[at + d]);
  return weights;
}

// Both blurs are written out for the reach of sigma 1.5, with restrict pointers: that is what the
// vectoriser needs to turn them into plain vector arithmetic without checks per tap.
static_assert(kBlurReach == 4);

void BlurRow(const BlurWeights& weights, const float* in, int count, float* out) {
  const auto [w0, w1, w2, w3, w4] = weights.Weight;
  const float* __restrict source = in;
  float* __restrict target = out;
  for (int i = 0; i < count; ++i) {
    const float* c = source + i + kBlurReach;
    target[i] = w0 * c[0] + w1 * (c[-1] + c[1]) + w2 * (c[-2] + c[2]) + w3 * (c[-3] + c[3]) + w4 * (c[-4] + c[4]);
  }
}

void BlurColumns(const BlurWeights& weights, const float* const* rows, int count, float* out) {
  const auto [w0, w1, w2, w3, w4] = weights.Weight;
  const float* __restrict up4 = rows[0];
  const float* __restrict up3 = rows[1];
  const float* __restrict up2 = rows[2];
  const float* __restrict up1 = rows[3];
  const float* __restrict centre = rows[4];
  const float* __restrict down1 = rows[5];
  const float* __restrict down2 = rows[6];
  const float* __restrict down3 = rows[7];
  const float* __restrict down4 = rows[8];
  float* __restrict target = out;
  for (int i = 0; i < count; ++i) {
    target[i] = w0 * centre[i] + w1 * (up1[i] + down1[i]) + w2 * (up2[i] + down2[i]) + w3 * (up3[i] + down3[i]) +
                w4 * (up4[i] + down4[i]);
  }
}

}  // namespace score
