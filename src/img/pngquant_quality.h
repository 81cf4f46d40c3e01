#pragma once

namespace img {

// A quality range for pngquant's --quality=MIN-MAX: the quantizer uses the fewest colours that reach MAX,
// and gives up (status 99; the lossless step alone then runs) when 256 colours do not reach MIN.
struct QualityRange {
  int Min = 0;
  int Max = 100;
  bool operator==(const QualityRange&) const = default;
};

// The range for a target SSIMULACRA2 score (50 to 95; others are taken as the nearer end). pngquant's own
// quality says little of that score: screenshots and flat drawings keep scores above 90 down to qualities
// near 50, while photographs end between 72 and 80 with all 256 colours (quality 89 to 98). So up to 70,
// which photographs reach, the range asks for what they need; above it, nothing but an almost exact
// palette, which drawings reach and photographs do not: those are left to the lossless step, which keeps
// every score, instead of being quantized into a result that the score check rolls back.
QualityRange PngquantQualityFor(int target);

}  // namespace img
