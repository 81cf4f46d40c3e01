#pragma once

#include <array>
#include <vector>

#include "score/linear_rows.h"

namespace score {

// A picture in linear-light RGB floats, one plane per channel: the metric's smaller scales.
class LinearImage final : public LinearRows {
 public:
  LinearImage(int width, int height);

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void Read(int y, int x, int count, float* r, float* g, float* b) const override;
  float* Row(int channel, int y) { return planes_[channel].data() + static_cast<std::size_t>(y) * width_; }

 private:
  int width_;
  int height_;
  std::array<std::vector<float>, 3> planes_;
};

// The picture at half its width and height (rounded up): each pixel the mean of a 2x2 block in linear
// light, the last row and column repeated where the size is odd.
LinearImage Halve(const LinearRows& source);

}  // namespace score
