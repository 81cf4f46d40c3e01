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

// What a chain of DC values costs as the trellis weighs it: the bits of each difference from the value
// before (0 before the first), plus `weight` times the squared error in steps.
float DCCost(const std::vector<std::int16_t>& dct, const std::vector<int>& values, int step, const CodeLengths& lengths,
             float weight) {
  float cost = 0;
  int last = 0;
  for (std::size_t i = 0; i < dct.size(); ++i) {
    const int size = std::bit_width(static_cast<unsigned>(std::abs(values[i] - last)));
    const float error = static_cast<float>(dct[i]) / static_cast<float>(step) - static_cast<float>(values[i]);
    cost += static_cast<float>(lengths[size] + size) + weight * error * error;
    last = values[i];
  }
  return cost;
}

TEST(Trellis, ChoosesTheCheapestChainOfDCValues) {
  CodeLengths lengths{};
  const std::uint8_t sizes[] = {1, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::copy(std::begin(sizes), std::end(sizes), lengths.begin());
  constexpr int kStep = 8 * 10;
  unsigned seed = 7;
  auto next = [&] { return (seed = seed * 1103515245 + 12345) >> 16; };
  for (int trial = 0; trial < 40; ++trial) {
    // A slow ramp with noise, as a smooth sky gives, some values near a half step.
    std::vector<std::int16_t> dct(10);
    for (std::size_t i = 0; i < dct.size(); ++i) {
      dct[i] = static_cast<std::int16_t>(200 + 23 * static_cast<int>(i) + static_cast<int>(next() % 60) - 30);
    }
    std::vector<std::array<JCOEF, 64>> blocks(dct.size());
    std::vector<const std::int16_t*> in;
    std::vector<JCOEF*> out;
    std::vector<std::array<std::int16_t, 64>> coefficients(dct.size());
    for (std::size_t i = 0; i < dct.size(); ++i) {
      coefficients[i][0] = dct[i];
      in.push_back(coefficients[i].data());
      out.push_back(blocks[i].data());
    }
    const float weight = 0.5F + static_cast<float>(trial % 4) * 3;
    TrellisQuantizeDC(in, out, kStep, lengths, weight);

    // Every chain of the step below or above each value: 2^10 of them.
    float best = INFINITY;
    for (int choice = 0; choice < (1 << dct.size()); ++choice) {
      std::vector<int> values;
      for (std::size_t i = 0; i < dct.size(); ++i) values.push_back(dct[i] / kStep + ((choice >> i) & 1));
      best = std::min(best, DCCost(dct, values, kStep, lengths, weight));
    }
    std::vector<int> chosen;
    for (const auto& block : blocks) chosen.push_back(block[0]);
    EXPECT_NEAR(DCCost(dct, chosen, kStep, lengths, weight), best, 1e-3F * best) << "trial " << trial;
  }
}

}  // namespace
}  // namespace tools
