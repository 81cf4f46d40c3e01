/*
 * Resamples in two passes that meet in a ring of horizontally filtered rows. A pushed row is
 * premultiplied by LoadRow, narrowed by FilterHorizontally into its ring slot, and then Advance
 * emits the output rows whose last tap has arrived. EmitRow sums the ring rows vertically and
 * converts back to straight 8-bit alpha. Blank rows skip the first two steps but still take a slot
 * and advance, which keeps the row counters in step.
 */
#include "img/mitchell_resampler.h"

#include <algorithm>
#include <cmath>

namespace img {

MitchellResampler::MitchellResampler(Size from, Size to, int channels)
    : from_(from),
      to_(to),
      channels_(channels),
      columns_(MitchellTaps(from.Width, to.Width)),
      rows_(MitchellTaps(from.Height, to.Height)) {
  // The tallest vertical window sets the ring size, so no row is overwritten while still needed:
  // with 5 slots, row 7 lands in slot 2 over row 2.
  ringRows_ = *std::max_element(rows_.Count.begin(), rows_.Count.end());
  source_.resize(from.Width);
  ring_.resize(static_cast<size_t>(ringRows_) * to.Width);
  sum_.resize(to.Width);
  pixels_.resize(static_cast<size_t>(to.Width) * to.Height * 4);
}

void MitchellResampler::PushRow(const uint8_t* row) {
  LoadRow(row);
  FilterHorizontally(NextSlot());
  Advance();
}

// Transparent pixels weigh nothing, so the filtered row is all zeros.
void MitchellResampler::PushBlankRow() {
  std::fill_n(NextSlot(), to_.Width, Pixel{});
  Advance();
}

MitchellResampler::Pixel* MitchellResampler::NextSlot() {
  return &ring_[static_cast<size_t>(nextSourceRow_ % ringRows_) * to_.Width];
}

void MitchellResampler::Advance() {
  // Windows clipped at the bottom edge end on the same source row, so one push can finish several
  // output rows.
  while (nextOutputRow_ < to_.Height &&
         rows_.First[nextOutputRow_] + rows_.Count[nextOutputRow_] - 1 <= nextSourceRow_) {
    EmitRow(nextOutputRow_++);
  }
  ++nextSourceRow_;
}

void MitchellResampler::LoadRow(const uint8_t* row) {
  if (channels_ == 3) {
    for (int x = 0; x < from_.Width; ++x, row += 3) {
      source_[x] = Pixel{static_cast<float>(row[0]), static_cast<float>(row[1]), static_cast<float>(row[2]), 255.0f};
    }
    return;
  }
  for (int x = 0; x < from_.Width; ++x, row += 4) {
    const float alpha = row[3];
    const float scale = alpha * (1.0f / 255.0f);
    // Alpha stays in 0..255: (200, 100, 0) at alpha 51 is stored as (40, 20, 0, 51), and EmitRow
    // multiplies by 255 / 51 = 5 to restore it.
    source_[x] = Pixel{row[0] * scale, row[1] * scale, row[2] * scale, alpha};
  }
}

void MitchellResampler::FilterHorizontally(Pixel* out) const {
  for (int x = 0; x < to_.Width; ++x) {
    const float* weights = &columns_.Weights[static_cast<size_t>(x) * columns_.Stride];
    const Pixel* in = &source_[columns_.First[x]];
    Pixel sum = {};
    for (int n = 0; n < columns_.Count[x]; ++n) {
      sum += in[n] * weights[n];
    }
    out[x] = sum;
  }
}

void MitchellResampler::EmitRow(int y) {
  std::fill(sum_.begin(), sum_.end(), Pixel{});
  const float* weights = &rows_.Weights[static_cast<size_t>(y) * rows_.Stride];
  for (int n = 0; n < rows_.Count[y]; ++n) {
    const int slot = (rows_.First[y] + n) % ringRows_;
    const Pixel* in = &ring_[static_cast<size_t>(slot) * to_.Width];
    const float weight = weights[n];
    for (int x = 0; x < to_.Width; ++x) {
      sum_[x] += in[x] * weight;
    }
  }
  uint8_t* out = &pixels_[static_cast<size_t>(y) * to_.Width * 4];
  for (int x = 0; x < to_.Width; ++x, out += 4) {
    const Pixel p = sum_[x];
    const float alpha = std::clamp(p[3], 0.0f, 255.0f);
    // Undo the alpha weighting; a pixel with next to no coverage has no meaningful colour.
    const float unweight = alpha >= 0.5f ? 255.0f / p[3] : 0.0f;
    for (int c = 0; c < 3; ++c) {
      // The filter's negative lobes can overshoot, so clamp before rounding; 255.5 still truncates
      // to 255.
      out[c] = static_cast<uint8_t>(std::clamp(p[c] * unweight, 0.0f, 255.0f) + 0.5f);
    }
    out[3] = static_cast<uint8_t>(alpha + 0.5f);
  }
}

}  // namespace img
