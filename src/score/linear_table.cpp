#include "score/linear_table.h"

#include <cmath>

namespace score {

namespace {

double Decode(double encoded, double encodingGamma) {
  if (encodingGamma > 0) return std::pow(encoded, 1 / encodingGamma);
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

}  // namespace

LinearTable::LinearTable(const Picture& picture, float background) {
  // The values and the mix in float, as the reference has them (so that an opaque pixel is its plain
  // value); decoded in double.
  const auto encoded = [](int value) { return static_cast<float>(value) / 255.0f; };
  for (int value = 0; value < 256; ++value)
    plain_[value] = static_cast<float>(Decode(encoded(value), picture.EncodingGamma));
  if (picture.Channels != 4) return;
  composited_.resize(256 * 256);
  for (int alpha = 0; alpha < 256; ++alpha) {
    const float opacity = encoded(alpha);
    for (int value = 0; value < 256; ++value) {
      const float mixed = opacity * encoded(value) + (1.0f - opacity) * background;
      composited_[(alpha << 8) | value] = static_cast<float>(Decode(mixed, picture.EncodingGamma));
    }
  }
}

}  // namespace score
