/*
 * Reads a source once, top to bottom, while being constructed, and afterwards answers from its own
 * planes, so the source need not outlive the constructor.
 */
#include "score/linear_image.h"

#include <algorithm>
#include <cstddef>

namespace score {

LinearImage::LinearImage(const LinearRows& source) : width_(source.Width()), height_(source.Height()) {
  // Sized before the loop, since the source writes straight into the planes through raw pointers.
  for (auto& plane : planes_) plane.resize(static_cast<std::size_t>(width_) * height_);
  for (int y = 0; y < height_; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * width_;
    source.Read(y, 0, width_, planes_[0].data() + at, planes_[1].data() + at, planes_[2].data() + at);
  }
}

void LinearImage::Read(int y, int x, int count, float* r, float* g, float* b) const {
  const std::size_t at = static_cast<std::size_t>(y) * width_ + x;
  std::copy_n(planes_[0].data() + at, count, r);
  std::copy_n(planes_[1].data() + at, count, g);
  std::copy_n(planes_[2].data() + at, count, b);
}

}  // namespace score
