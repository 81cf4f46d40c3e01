#pragma once

#include <array>
#include <vector>

#include "score/linear_rows.h"

namespace score {

// A picture in linear-light RGB floats, one plane per channel, copied from rows read once: the metric's
// smaller scales, which are read again and again.
class LinearImage final : public LinearRows {
 public:
  explicit LinearImage(const LinearRows& source);

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void Read(int y, int x, int count, float* r, float* g, float* b) const override;

 private:
  int width_;
  int height_;
  std::array<std::vector<float>, 3> planes_;
};

}  // namespace score
