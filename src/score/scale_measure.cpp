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

// The maps blurred: both pictures' values of each channel, which the edge maps need, and the squares and
// the product of each channel whose SSIM map is computed.
constexpr int kValueMaps = 6;
constexpr int kMaps = kValueMaps + 9;
enum Moment { Square1, Square2, Product };
constexpr int ValueMap(int channel, int picture) { return 2 * channel + picture; }
constexpr int MomentMap(int channel, Moment moment) { return kValueMaps + 3 * channel + moment; }

// Everything one strip keeps, made once per scale: the current input row's maps, the window of
// horizontally blurred rows, the unblurred values of the rows still waiting for their output, and the
// output row's blurred maps.
class StripState {
 public:
  StripState()
      : rgb_(6 * kSpan),
        maps_(kMaps * kSpan),
        window_(kWindow * kMaps * kStrip),
        pending_((kBlurReach + 1) * kValueMaps * kStrip),
        blurred_(kMaps * kStrip) {}

  // Linear R, G, B of the original (0..2) and of the distorted picture (3..5).
  float* RGB(int k) { return rgb_.data() + k * kSpan; }
  float* Map(int map) { return maps_.data() + map * kSpan; }
  // Rows from -kBlurReach on; those above the picture are the zeros ClearWindow left.
  float* WindowRow(int row, int map) { return window_.data() + (((row + kWindow) % kWindow) * kMaps + map) * kStrip; }
  float* Pending(int row, int valueMap) {
    return pending_.data() + ((row % (kBlurReach + 1)) * kValueMaps + valueMap) * kStrip;
  }
  float* Blurred(int map) { return blurred_.data() + map * kStrip; }
  void ClearWindow() { std::fill(window_.begin(), window_.end(), 0.0f); }

 private:
  std::vector<float> rgb_;
  std::vector<float> maps_;
  std::vector<float> window_;
  std::vector<float> pending_;
  std::vector<float> blurred_;
};

class ScaleMeasure {
 public:
  ScaleMeasure(const LinearRows& original, const LinearRows& distorted, const BlurWeights& weights,
               SSIMChannels withSSIM)
      : original_(original), distorted_(distorted), weights_(weights), withSSIM_(withSSIM) {
    for (int map = 0; map < kValueMaps; ++map) maps_.push_back(map);
    for (int c = 0; c < 3; ++c) {
      if (!withSSIM[c]) continue;
      for (Moment moment : {Moment::Square1, Moment::Square2, Moment::Product}) maps_.push_back(MomentMap(c, moment));
    }
  }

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
    state_.ClearWindow();
    for (int y = 0; y < height + kBlurReach; ++y) {
      if (y < height) {
        BlurAcross(y, x, count);
      } else {
        for (int map : maps_) std::fill_n(state_.WindowRow(y, map), count, 0.0f);
      }
      if (y >= kBlurReach) MeasureRow(y - kBlurReach, count);
    }
  }

  // Row y's maps over the strip's span (zero outside the picture), blurred across into the window.
  void BlurAcross(int y, int x, int count) {
    const int first = std::max(0, kBlurReach - x);  // the span's first column in the picture
    const int end = std::min(count + 2 * kBlurReach, original_.Width() - x + kBlurReach);
    const int n = end - first;
    original_.Read(y, x - kBlurReach + first, n, state_.RGB(0), state_.RGB(1), state_.RGB(2));
    distorted_.Read(y, x - kBlurReach + first, n, state_.RGB(3), state_.RGB(4), state_.RGB(5));
    for (int p = 0; p < 2; ++p) {
      ToPositiveXYB(state_.RGB(3 * p), state_.RGB(3 * p + 1), state_.RGB(3 * p + 2), n,
                    state_.Map(ValueMap(0, p)) + first, state_.Map(ValueMap(1, p)) + first,
                    state_.Map(ValueMap(2, p)) + first);
    }
    for (int map = 0; map < kValueMaps; ++map) std::copy_n(state_.Map(map) + kBlurReach, count, state_.Pending(y, map));
    for (int c = 0; c < 3; ++c) {
      if (withSSIM_[c]) Multiply(c, first, n);
    }
    for (int map : maps_) {
      float* values = state_.Map(map);
      std::fill(values, values + first, 0.0f);
      std::fill(values + end, values + kSpan, 0.0f);
      BlurRow(weights_, values, count, state_.WindowRow(y, map));
    }
  }

  // Channel c's squares and product over n columns from first.
  void Multiply(int c, int first, int n) {
    const float* __restrict a = state_.Map(ValueMap(c, 0)) + first;
    const float* __restrict b = state_.Map(ValueMap(c, 1)) + first;
    float* __restrict square1 = state_.Map(MomentMap(c, Moment::Square1)) + first;
    float* __restrict square2 = state_.Map(MomentMap(c, Moment::Square2)) + first;
    float* __restrict product = state_.Map(MomentMap(c, Moment::Product)) + first;
    for (int i = 0; i < n; ++i) {
      square1[i] = a[i] * a[i];
      square2[i] = b[i] * b[i];
      product[i] = a[i] * b[i];
    }
  }

  // Row y blurred down from the window, and its error maps added up.
  void MeasureRow(int y, int count) {
    for (int map : maps_) {
      const float* rows[kWindow];
      for (int t = 0; t < kWindow; ++t) rows[t] = state_.WindowRow(y - kBlurReach + t, map);
      BlurColumns(weights_, rows, count, state_.Blurred(map));
    }
    for (int c = 0; c < 3; ++c) {
      const auto blurred = [&](int map) { return withSSIM_[c] ? state_.Blurred(map) : nullptr; };
      const ChannelRow row{state_.Pending(y, ValueMap(c, 0)),      state_.Pending(y, ValueMap(c, 1)),
                           state_.Blurred(ValueMap(c, 0)),         state_.Blurred(ValueMap(c, 1)),
                           blurred(MomentMap(c, Moment::Square1)), blurred(MomentMap(c, Moment::Square2)),
                           blurred(MomentMap(c, Moment::Product))};
      AddErrorRow(row, count, sums_[c]);
    }
  }

  const LinearRows& original_;
  const LinearRows& distorted_;
  const BlurWeights& weights_;
  const SSIMChannels withSSIM_;
  std::vector<int> maps_;  // the maps blurred
  StripState state_;
  ErrorSums sums_[3];
};

}  // namespace

ScaleNorms MeasureScale(const LinearRows& original, const LinearRows& distorted, const BlurWeights& weights,
                        SSIMChannels withSSIM) {
  return ScaleMeasure(original, distorted, weights, withSSIM).Run();
}

}  // namespace score
