#include "score/linear_image.h"

#include <algorithm>
#include <cstddef>

namespace score {

LinearImage::LinearImage(int width, int height) : width_(width), height_(height) {
  for (auto& plane : planes_) plane.resize(static_cast<std::size_t>(width) * height);
}

void LinearImage::Read(int y, int x, int count, float* r, float* g, float* b) const {
  const std::size_t at = static_cast<std::size_t>(y) * width_ + x;
  std::copy_n(planes_[0].data() + at, count, r);
  std::copy_n(planes_[1].data() + at, count, g);
  std::copy_n(planes_[2].data() + at, count, b);
}

LinearImage Halve(const LinearRows& source) {
  const int width = source.Width();
  const int height = source.Height();
  LinearImage half((width + 1) / 2, (height + 1) / 2);
  // Two source rows, each as three channels of `width` values.
  std::vector<float> rows(static_cast<std::size_t>(width) * 6);
  float* top[3] = {rows.data(), rows.data() + width, rows.data() + 2 * width};
  float* bottom[3] = {rows.data() + 3 * width, rows.data() + 4 * width, rows.data() + 5 * width};
  for (int y = 0; y < half.Height(); ++y) {
    source.Read(2 * y, 0, width, top[0], top[1], top[2]);
    source.Read(std::min(2 * y + 1, height - 1), 0, width, bottom[0], bottom[1], bottom[2]);
    for (int c = 0; c < 3; ++c) {
      float* out = half.Row(c, y);
      for (int x = 0; x < half.Width(); ++x) {
        const int left = 2 * x;
        const int right = std::min(2 * x + 1, width - 1);
        out[x] = (top[c][left] + top[c][right] + bottom[c][left] + bottom[c][right]) * 0.25f;
      }
    }
  }
  return half;
}

}  // namespace score
