#include "cjpeg_mod/trellis.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "cjpeg_mod/zigzag.h"

namespace tools {
namespace {

// What a block costs as the trellis weighs it: the bits of its AC symbols, coded sequentially, plus `weight`
// times the squared error in quantization steps.
float Cost(const std::int16_t* dct, const JCOEF* block, const ScaledStep& steps, const SymbolBits& bits, float weight) {
  float cost = 0;
  int run = 0;
  for (int k = 1; k < 64; ++k) {
    const int n = kNaturalOrder[k];
    const float error = static_cast<float>(dct[n]) * steps.Inverse[n] - static_cast<float>(block[n]);
    cost += weight * error * error;
    if (block[n] == 0) {
      ++run;
      continue;
    }
    cost += static_cast<float>(run >> 4) * bits.Bits[0xF0] +
            bits.Bits[(run & 15) << 4 | std::bit_width(static_cast<unsigned>(std::abs(block[n])))];
    run = 0;
  }
  return run > 0 ? cost + bits.Bits[0x00] : cost;
}

// Skewed code lengths, so that the choices are not all alike: short symbols for short runs of small values.
SymbolBits TestBits() {
  CodeLengths lengths{};
  for (int symbol = 0; symbol < 256; ++symbol) {
    const int run = symbol >> 4;
    const int size = symbol & 15;
    if (size > 10) continue;
    lengths[symbol] = static_cast<std::uint8_t>(std::min(16, 2 + run / 2 + size));
  }
  lengths[0x00] = 3;
  lengths[0xF0] = 9;
  return BitsOf(lengths);
}

TEST(Trellis, FindsTheCheapestBlockThatEveryChoiceOfValuesGives) {
  JQUANT_TBL table{};
  for (int i = 0; i < 64; ++i) table.quantval[i] = static_cast<UINT16>(4 + i);
  const ScaledStep steps = StepsOf(table);
  const SymbolBits bits = TestBits();
  unsigned seed = 99;
  auto next = [&] { return (seed = seed * 1103515245 + 12345) >> 16; };
  for (int trial = 0; trial < 60; ++trial) {
    // A few coefficients that round to 1..4, at places spread over the block, some far apart.
    std::array<std::int16_t, 64> dct{};
    std::vector<int> places;
    for (int i = 0; i < 7; ++i) {
      const int k = 1 + static_cast<int>(next() % 63);
      const int n = kNaturalOrder[k];
      if (dct[n] != 0) continue;
      const int value = static_cast<int>(next() % (4 * steps.Step[n])) + steps.Step[n] / 2;
      dct[n] = static_cast<std::int16_t>(next() % 2 ? value : -value);
      places.push_back(n);
    }
    const float weight = 0.5F + static_cast<float>(trial % 5);
    std::array<JCOEF, 64> trellis{};
    SymbolCounts counts{};
    TrellisQuantizeAC(dct.data(), steps, bits, weight, trellis.data(), counts);

    // Every coefficient zero, rounded, or one below rounded: 3^places blocks.
    float best = INFINITY;
    int combinations = 1;
    for (std::size_t i = 0; i < places.size(); ++i) combinations *= 3;
    for (int choice = 0; choice < combinations; ++choice) {
      std::array<JCOEF, 64> block{};
      int rest = choice;
      for (int n : places) {
        const int rounded = RoundQuantize(dct[n], steps.Step[n]);
        const int magnitude = std::abs(rounded) - rest % 3;
        block[n] = static_cast<JCOEF>(rest % 3 == 2 || magnitude <= 0 ? 0 : (rounded < 0 ? -magnitude : magnitude));
        rest /= 3;
      }
      best = std::min(best, Cost(dct.data(), block.data(), steps, bits, weight));
    }
    EXPECT_NEAR(Cost(dct.data(), trellis.data(), steps, bits, weight), best, 1e-3F * best) << "trial " << trial;
    SymbolCounts recounted{};
    CountACSymbols(trellis.data(), recounted);
    EXPECT_EQ(counts, recounted) << "trial " << trial;
  }
}

}  // namespace
}  // namespace tools
