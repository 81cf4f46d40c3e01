#pragma once

#include <vector>

namespace img {

// The Mitchell-Netravali filter (B = C = 1/3) taps of one axis resampled from `from` to `to` pixels:
// output pixel i is the weighted sum of source pixels first[i] .. first[i] + count[i] - 1 with weights
// weights[i * stride .. i * stride + count[i] - 1], which sum to one.
struct FilterTaps {
  std::vector<int> First;
  std::vector<int> Count;
  std::vector<float> Weights;
  int Stride = 0;
};

FilterTaps MitchellTaps(int from, int to);

}  // namespace img
