#include "cjpeg_mod/quantize.h"

#include <bit>
#include <cstdlib>
#include <vector>

#include "cjpeg_mod/trellis.h"

namespace tools {

namespace {

// An error in a block's mean shows over all of its 64 pixels, as a step between blocks on smooth ground:
// the DC's error weighs this many times an AC coefficient's.
constexpr float kDCWeight = 4;

// The blocks' coefficients and their quantized blocks in the order the DC scan codes them.
struct DCChain {
  std::vector<const std::int16_t*> Coefficients;
  std::vector<JCOEF*> Blocks;
};

DCChain ChainOf(const ComponentDCT& dct, const BlockOrder& order, JBLOCKARRAY out) {
  DCChain chain;
  const auto add = [&](int row, int column) {
    if (row >= dct.HeightInBlocks || column >= dct.WidthInBlocks) return;
    chain.Coefficients.push_back(dct.Block(row, column));
    chain.Blocks.push_back(out[row][column]);
  };
  const int h = order.Interleaved ? order.H : 1;
  const int v = order.Interleaved ? order.V : 1;
  for (int mcuRow = 0; mcuRow * v < dct.HeightInBlocks; ++mcuRow) {
    for (int mcuColumn = 0; mcuColumn * h < dct.WidthInBlocks; ++mcuColumn) {
      for (int y = 0; y < v; ++y) {
        for (int x = 0; x < h; ++x) add(mcuRow * v + y, mcuColumn * h + x);
      }
    }
  }
  return chain;
}

CodeLengths DCLengths(const DCChain& chain) {
  SymbolCounts counts{};
  int last = 0;
  for (JCOEF* block : chain.Blocks) {
    ++counts[std::bit_width(static_cast<unsigned>(std::abs(block[0] - last)))];
    last = block[0];
  }
  return OptimalCodeLengths(counts);
}

}  // namespace

void QuantizeComponent(const ComponentDCT& dct, const JQUANT_TBL& table, const TrellisSettings& settings,
                       const BlockOrder& order, JBLOCKARRAY out) {
  const ScaledStep steps = StepsOf(table);
  auto forEachBlock = [&](auto&& quantize) {
    for (int row = 0; row < dct.HeightInBlocks; ++row) {
      for (int column = 0; column < dct.WidthInBlocks; ++column) quantize(dct.Block(row, column), out[row][column]);
    }
  };
  SymbolCounts counts{};
  forEachBlock([&](const std::int16_t* coefficients, JCOEF* block) {
    for (int i = 0; i < 64; ++i) block[i] = RoundQuantize(coefficients[i], steps.Step[i]);
    CountACSymbols(block, counts);
  });
  if (settings.Lambda <= 0) return;
  const float weight = 1.0F / settings.Lambda;
  for (int pass = 0; pass < settings.Passes; ++pass) {
    const SymbolBits bits = BitsOf(OptimalCodeLengths(counts));
    counts = {};
    forEachBlock([&](const std::int16_t* coefficients, JCOEF* block) {
      TrellisQuantizeAC(coefficients, steps, bits, weight, block, counts);
    });
  }
  const DCChain chain = ChainOf(dct, order, out);
  TrellisQuantizeDC(chain.Coefficients, chain.Blocks, steps.Step[0], DCLengths(chain), weight * kDCWeight);
}

}  // namespace tools
