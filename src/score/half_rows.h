#pragma once

#include <vector>

#include "score/linear_image.h"
#include "score/linear_rows.h"

namespace score {

// A picture at half its width and height (rounded up), made as it is read: each pixel the mean of a 2x2
// block in linear light, the last row and column repeated where the size is odd. The source must outlive
// it. Reading is not safe from two threads at once (it keeps its source rows in its own buffers).
class HalfRows final : public LinearRows {
 public:
  explicit HalfRows(const LinearRows& source);
  HalfRows(const HalfRows&) = delete;
  HalfRows& operator=(const HalfRows&) = delete;

  int Width() const override { return (source_.Width() + 1) / 2; }
  int Height() const override { return (source_.Height() + 1) / 2; }
  void Read(int y, int x, int count, float* r, float* g, float* b) const override;

 private:
  const LinearRows& source_;
  mutable std::vector<float> rows_;  // two source rows of three channels, for one Read
};

// The source halved once, kept in floats.
LinearImage Halve(const LinearRows& source);

}  // namespace score
