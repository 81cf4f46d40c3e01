/*
 * Works out, for one axis, which source pixels feed each output pixel and with what weights.
 * MitchellTaps maps the output pixel's centre into source coordinates, clips the window around it
 * to the image, samples the kernel there and normalises the results.
 */
#include "img/mitchell_weights.h"

#include <algorithm>
#include <cmath>

namespace img {

namespace {

constexpr double kB = 1.0 / 3.0;
constexpr double kC = 1.0 / 3.0;
constexpr double kSupport = 2.0;

double Mitchell(double x) {
  x = std::fabs(x);
  if (x < 1.0) {
    return ((12 - 9 * kB - 6 * kC) * x * x * x + (-18 + 12 * kB + 6 * kC) * x * x + (6 - 2 * kB)) / 6;
  }
  if (x < 2.0) {
    return ((-kB - 6 * kC) * x * x * x + (6 * kB + 30 * kC) * x * x + (-12 * kB - 48 * kC) * x + (8 * kB + 24 * kC)) /
           6;
  }
  return 0;
}

}  // namespace

FilterTaps MitchellTaps(int from, int to) {
  const double factor = static_cast<double>(to) / from;
  // Shrinking widens the filter so every source pixel contributes.
  const double widen = std::max(1.0 / factor, 1.0);
  const double support = kSupport * widen;

  FilterTaps taps;
  taps.Stride = static_cast<int>(std::ceil(2 * support)) + 2;
  taps.First.resize(to);
  taps.Count.resize(to);
  taps.Weights.assign(static_cast<size_t>(to) * taps.Stride, 0.0f);
  std::vector<double> raw(taps.Stride);
  for (int i = 0; i < to; ++i) {
    // Going from 100 to 10 pixels, support is 20: pixel 5 has its centre at 55 and takes sources
    // 35 to 74, while pixel 0, centred at 5, is clipped to 0 to 24.
    const double center = (i + 0.5) / factor;
    const int first = static_cast<int>(std::max(center - support + 0.5, 0.0));
    const int stop = static_cast<int>(std::min(center + support + 0.5, static_cast<double>(from)));
    // The window always holds at least one pixel and at most stride - 1.
    const int count = stop - first;
    double sum = 0;
    for (int n = 0; n < count; ++n) {
      raw[n] = Mitchell((first + n - center + 0.5) / widen);
      sum += raw[n];
    }
    float* weights = &taps.Weights[static_cast<size_t>(i) * taps.Stride];
    for (int n = 0; n < count; ++n) {
      // Dividing by the actual sum keeps brightness even where the edge cuts taps off; a zero sum
      // falls back to equal weights.
      weights[n] = static_cast<float>(sum != 0 ? raw[n] / sum : 1.0 / count);
    }
    taps.First[i] = first;
    taps.Count[i] = count;
  }
  return taps;
}

}  // namespace img
