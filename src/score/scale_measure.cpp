#include "score/scale_measure.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "score/xyb.h"

namespace score {

namespace {

// Output columns per strip; a strip reads kBlurReach more on each side.
constexpr int kStrip = 512;
constexpr int kSpan = kStrip + 2 * kBlurReach;
constexpr int kWindow = 2 * kBlurReach + 1;  // rows the vertical blur reads

// The maps blurred for each channel c, at c * kMapsPerChannel + map.
enum Map { kOriginal, kDistorted, kSquare1, kSquare2, kProduct, kMapsPerChannel };
constexpr int kMaps = 3 * kMapsPerChannel;

// Everything one strip keeps, made once per scale: the current input row's maps, the window of
// horizontally blurred rows, the unblurred pictures of the rows still waiting for their output, and the
// output row's blurred maps.
class StripState {
 public:
  StripState()
      : rgb_(6 * kSpan),
        maps_(kMaps * kSpan),
        window_(kWindow * kMaps * kStrip),
        pending_(kBlurReach + 1, std::vector<float>(6 * kStrip)),
        blurred_(kMaps * kStrip) {}

  float* RGB(int k) { return rgb_.data() + k * kSpan; }
  float* Map(int map) { return maps_.data() + map * kSpan; }
  // Rows from -kBlurReach on; those above the picture are the zeros ClearWindow left.
  float* WindowRow(int row, int map) { return window_.data() + (((row + kWindow) % kWindow) * kMaps + map) * kStrip; }
  // The unblurred values of channel c of picture p (0 original, 1 distorted) of a row.
  float* Pending(int row, int c, int p) { return pending_[row % pending_.size()].data() + (2 * c + p) * kStrip; }
  float* Blurred(int map) { return blurred_.data() + map * kStrip; }
  void ClearWindow() { std::fill(window_.begin(), window_.end(), 0.0f); }

 private:
  std::vector<float> rgb_;
  std::vector<float> maps_;
  std::vector<float> window_;
  std::vector<std::vector<float>> pending_;
  std::vector<float> blurred_;
};

class ScaleMeasure {
 public:
  ScaleMeasure(const LinearRows& original, const LinearRows& distorted, const BlurWeights& weights)
      : original_(original), distorted_(distorted), weights_(weights) {}

  ScaleNorms Run() {
    const int width = original_.Width();
    for (int x = 0; x < width; x += kStrip) MeasureStrip(x, std::min(kStrip, width - x));
    const double pixels = static_cast<double>(width) * original_.Height();
    return {Norms(sums_[0], pixels), Norms(sums_[1], pixels), Norms(sums_[2], pixels)};
  }

 private:
  // Down one strip of count columns from x: each input row is blurred across and enters the window; the
  // row kBlurReach above it then has all its rows and is blurred down and measured.
  void MeasureStrip(int x, int count) {
    const int height = original_.Height();
    state_.ClearWindow();  // the rows above the picture are zero
    for (int y = 0; y < height + kBlurReach; ++y) {
      if (y < height) {
        BlurAcross(y, x, count);
      } else {
        for (int map = 0; map < kMaps; ++map) std::fill_n(state_.WindowRow(y, map), count, 0.0f);
      }
      if (y >= kBlurReach) MeasureRow(y - kBlurReach, count);
    }
  }

  // Row y's maps over the strip's span (zero outside the picture), blurred across into the window.
  void BlurAcross(int y, int x, int count) {
    const int width = original_.Width();
    const int first = std::max(0, kBlurReach - x);  // span index of column 0 or of the span's start
    const int end = std::min(count + 2 * kBlurReach, width - x + kBlurReach);
    const int column = x - kBlurReach + first;
    const int n = end - first;
    original_.Read(y, column, n, state_.RGB(0), state_.RGB(1), state_.RGB(2));
    distorted_.Read(y, column, n, state_.RGB(3), state_.RGB(4), state_.RGB(5));
    const auto channel = [&](int c, int map) { return state_.Map(c * kMapsPerChannel + map) + first; };
    ToPositiveXYB(state_.RGB(0), state_.RGB(1), state_.RGB(2), n, channel(0, kOriginal), channel(1, kOriginal),
                  channel(2, kOriginal));
    ToPositiveXYB(state_.RGB(3), state_.RGB(4), state_.RGB(5), n, channel(0, kDistorted), channel(1, kDistorted),
                  channel(2, kDistorted));
    for (int c = 0; c < 3; ++c) {
      const float* a = channel(c, kOriginal);
      const float* b = channel(c, kDistorted);
      float* square1 = channel(c, kSquare1);
      float* square2 = channel(c, kSquare2);
      float* product = channel(c, kProduct);
      for (int i = 0; i < n; ++i) {
        square1[i] = a[i] * a[i];
        square2[i] = b[i] * b[i];
        product[i] = a[i] * b[i];
      }
      for (int p = 0; p < 2; ++p) {
        std::copy_n(state_.Map(c * kMapsPerChannel + p) + kBlurReach, count, state_.Pending(y, c, p));
      }
    }
    for (int map = 0; map < kMaps; ++map) {
      float* values = state_.Map(map);
      std::fill(values, values + first, 0.0f);
      std::fill(values + end, values + kSpan, 0.0f);
      BlurRow(weights_, values, count, state_.WindowRow(y, map));
    }
  }

  // Row y blurred down from the window, and its error maps added up.
  void MeasureRow(int y, int count) {
    for (int map = 0; map < kMaps; ++map) {
      const float* rows[kWindow];
      for (int t = 0; t < kWindow; ++t) rows[t] = state_.WindowRow(y - kBlurReach + t, map);
      BlurColumns(weights_, rows, count, state_.Blurred(map));
    }
    for (int c = 0; c < 3; ++c) {
      const auto blurred = [&](int map) { return state_.Blurred(c * kMapsPerChannel + map); };
      const ChannelRow row{state_.Pending(y, c, 0), state_.Pending(y, c, 1), blurred(kOriginal), blurred(kDistorted),
                           blurred(kSquare1),       blurred(kSquare2),       blurred(kProduct)};
      AddErrorRow(row, count, sums_[c]);
    }
  }

  const LinearRows& original_;
  const LinearRows& distorted_;
  const BlurWeights& weights_;
  StripState state_;
  ErrorSums sums_[3];
};

}  // namespace

ScaleNorms MeasureScale(const LinearRows& original, const LinearRows& distorted, const BlurWeights& weights) {
  return ScaleMeasure(original, distorted, weights).Run();
}

}  // namespace score
