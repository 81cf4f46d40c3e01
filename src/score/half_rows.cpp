/*
 * Averages each 2x2 block of a source anew on every Read, so nothing is kept between calls but
 * scratch space. Halve runs that once over the whole picture into a LinearImage.
 */
#include "score/half_rows.h"

#include <algorithm>
#include <cstddef>

namespace score {

HalfRows::HalfRows(const LinearRows& source) : source_(source), rows_(static_cast<std::size_t>(source.Width()) * 6) {}

void HalfRows::Read(int y, int x, int count, float* r, float* g, float* b) const {
  const int width = source_.Width();
  const int first = 2 * x;
  // Width 5, x = 0, count = 3: six columns are wanted, n is 5, and the last pixel takes left = 4
  // and right = min(5, 4) = 4.
  const int n = std::min(2 * count, width - first);
  float* top[3];
  float* bottom[3];
  for (int c = 0; c < 3; ++c) {
    top[c] = rows_.data() + static_cast<std::size_t>(c) * width;
    bottom[c] = rows_.data() + static_cast<std::size_t>(c + 3) * width;
  }
  source_.Read(2 * y, first, n, top[0], top[1], top[2]);
  source_.Read(std::min(2 * y + 1, source_.Height() - 1), first, n, bottom[0], bottom[1], bottom[2]);
  float* out[3] = {r, g, b};
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < count; ++i) {
      const int left = 2 * i;
      const int right = std::min(2 * i + 1, n - 1);
      out[c][i] = (top[c][left] + top[c][right] + bottom[c][left] + bottom[c][right]) * 0.25f;
    }
  }
}

LinearImage Halve(const LinearRows& source) { return LinearImage(HalfRows(source)); }

}  // namespace score
