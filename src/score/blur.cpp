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

// The sections' weights for sigma, solved as the method prescribes (its equations 33 to 57): the
// frequencies of three truncated cosines, and the linear system that makes the sum match the Gaussian's
// area, second moment and the cosines' own spectrum.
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

void BlurRow(const BlurWeights& weights, const float* in, int count, float* out) {
  const float* centre = in + kBlurReach;
  for (int i = 0; i < count; ++i) {
    float sum = weights.Weight[0] * centre[i];
    for (int d = 1; d <= kBlurReach; ++d) sum += weights.Weight[d] * (centre[i - d] + centre[i + d]);
    out[i] = sum;
  }
}

void BlurColumns(const BlurWeights& weights, const float* const* rows, int count, float* out) {
  const float* above[kBlurReach + 1];
  const float* below[kBlurReach + 1];
  for (int d = 0; d <= kBlurReach; ++d) {
    above[d] = rows[kBlurReach - d];
    below[d] = rows[kBlurReach + d];
  }
  for (int i = 0; i < count; ++i) {
    float sum = weights.Weight[0] * above[0][i];
    for (int d = 1; d <= kBlurReach; ++d) sum += weights.Weight[d] * (above[d][i] + below[d][i]);
    out[i] = sum;
  }
}

}  // namespace score
