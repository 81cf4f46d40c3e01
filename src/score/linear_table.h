#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "score/picture.h"

namespace score {

// The light of every 8-bit value of a picture by its curve, looked up; for a picture with alpha, of every
// value at every alpha composited on a grey background first. The mix is made on the encoded values, in
// the picture's own curve, as the reference does.
class LinearTable {
 public:
  // background: the grey's encoded value, 0..1.
  LinearTable(const Picture& picture, float background);

  float Plain(uint8_t value) const { return plain_[value]; }
  float Composited(uint8_t value, uint8_t alpha) const { return composited_[(alpha << 8) | value]; }

 private:
  std::array<float, 256> plain_;
  std::vector<float> composited_;  // by alpha, then value; only for a picture with alpha
};

}  // namespace score
