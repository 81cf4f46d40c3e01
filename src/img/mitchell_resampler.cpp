#include "img/mitchell_resampler.h"

#include <algorithm>
#include <cmath>

namespace img {

MitchellResampler::MitchellResampler(Size from, Size to, int channels)
    : from_(from),
      to_(to),
      channels_(channels),
      columns_(MitchellTaps(from.width, to.width)),
      rows_(MitchellTaps(from.height, to.height)) {
  ring_rows_ = *std::max_element(rows_.count.begin(), rows_.count.end());
  source_.resize(from.width);
  ring_.resize(static_cast<size_t>(ring_rows_) * to.width);
  sum_.resize(to.width);
  pixels_.resize(static_cast<size_t>(to.width) * to.height * 4);
}

void MitchellResampler::PushRow(const uint8_t* row) {
  LoadRow(row);
  FilterHorizontally(NextSlot());
  Advance();
}

// Transparent pixels weigh nothing, so the filtered row is all zeros.
void MitchellResampler::PushBlankRow() {
  std::fill_n(NextSlot(), to_.width, Pixel{});
  Advance();
}

MitchellResampler::Pixel* MitchellResampler::NextSlot() {
  return &ring_[static_cast<size_t>(next_source_row_ % ring_rows_) * to_.width];
}

void MitchellResampler::Advance() {
  while (next_output_row_ < to_.height &&
         rows_.first[next_output_row_] + rows_.count[next_output_row_] - 1 <= next_source_row_) {
    EmitRow(next_output_row_++);
  }
  ++next_source_row_;
}

void MitchellResampler::LoadRow(const uint8_t* row) {
  if (channels_ == 3) {
    for (int x = 0; x < from_.width; ++x, row += 3) {
      source_[x] = Pixel{static_cast<float>(row[0]), static_cast<float>(row[1]), static_cast<float>(row[2]), 255.0f};
    }
    return;
  }
  for (int x = 0; x < from_.width; ++x, row += 4) {
    const float alpha = row[3];
    const float scale = alpha * (1.0f / 255.0f);
    source_[x] = Pixel{row[0] * scale, row[1] * scale, row[2] * scale, alpha};
  }
}

void MitchellResampler::FilterHorizontally(Pixel* out) const {
  for (int x = 0; x < to_.width; ++x) {
    const float* weights = &columns_.weights[static_cast<size_t>(x) * columns_.stride];
    const Pixel* in = &source_[columns_.first[x]];
    Pixel sum = {};
    for (int n = 0; n < columns_.count[x]; ++n) {
      sum += in[n] * weights[n];
    }
    out[x] = sum;
  }
}

void MitchellResampler::EmitRow(int y) {
  std::fill(sum_.begin(), sum_.end(), Pixel{});
  const float* weights = &rows_.weights[static_cast<size_t>(y) * rows_.stride];
  for (int n = 0; n < rows_.count[y]; ++n) {
    const int slot = (rows_.first[y] + n) % ring_rows_;
    const Pixel* in = &ring_[static_cast<size_t>(slot) * to_.width];
    const float weight = weights[n];
    for (int x = 0; x < to_.width; ++x) {
      sum_[x] += in[x] * weight;
    }
  }
  uint8_t* out = &pixels_[static_cast<size_t>(y) * to_.width * 4];
  for (int x = 0; x < to_.width; ++x, out += 4) {
    const Pixel p = sum_[x];
    const float alpha = std::clamp(p[3], 0.0f, 255.0f);
    // Undo the alpha weighting; a pixel with next to no coverage has no meaningful colour.
    const float unweight = alpha >= 0.5f ? 255.0f / p[3] : 0.0f;
    for (int c = 0; c < 3; ++c) {
      out[c] = static_cast<uint8_t>(std::clamp(p[c] * unweight, 0.0f, 255.0f) + 0.5f);
    }
    out[3] = static_cast<uint8_t>(alpha + 0.5f);
  }
}

}  // namespace img
