#pragma once

#include <cstdint>
#include <vector>

#include "img/mitchell_weights.h"
#include "img/thumbnail_size.h"

namespace img {

// Shrinks an image streamed in row by row with the separable Mitchell-Netravali filter. Each source row
// is filtered horizontally as it arrives and kept in a small ring until the output rows that need it
// are done, so memory grows with the output, not the source. Colours are weighted by alpha so that
// transparent pixels do not bleed into their neighbours. One instance per image, one thread.
class MitchellResampler {
 public:
  // Source rows hold `channels` (3: RGB, 4: RGBA) 8-bit samples per pixel.
  MitchellResampler(Size from, Size to, int channels);

  // Take the next source row, top to bottom; exactly from.height calls in all. A blank row is fully
  // transparent, and costs the output's width rather than the source's.
  void PushRow(const uint8_t* row);
  void PushBlankRow();

  // The shrunk image, 8-bit RGBA with straight alpha, rows packed; complete after the last PushRow.
  std::vector<uint8_t> TakePixels() { return std::move(pixels_); }

 private:
  using Pixel = float __attribute__((vector_size(16)));

  void LoadRow(const uint8_t* row);
  void FilterHorizontally(Pixel* out) const;
  // The ring's slot for the next source row.
  Pixel* NextSlot();
  // Emits every output row that the rows so far complete, and moves on to the next source row.
  void Advance();
  void EmitRow(int y);

  Size from_;
  Size to_;
  int channels_;
  FilterTaps columns_;
  FilterTaps rows_;
  int ringRows_ = 0;
  int nextSourceRow_ = 0;
  int nextOutputRow_ = 0;
  std::vector<Pixel> source_;  // the current source row, premultiplied
  std::vector<Pixel> ring_;    // ring_rows_ horizontally filtered rows of to.width pixels
  std::vector<Pixel> sum_;     // one output row before conversion to 8 bits
  std::vector<uint8_t> pixels_;
};

}  // namespace img
