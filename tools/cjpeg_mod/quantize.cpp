/*
 * Quantizes a component in repeated sweeps over its blocks: plain rounding first, then trellis
 * passes that overwrite the result. SymbolCounts links the sweeps, since the symbols one produces
 * set the code lengths by which the next weighs its choices.
 */
#include "cjpeg_mod/quantize.h"

#include "cjpeg_mod/trellis.h"

namespace tools {

void QuantizeComponent(const ComponentDCT& dct, const JQUANT_TBL& table, const TrellisSettings& settings,
                       JBLOCKARRAY out) {
  const ScaledStep steps = StepsOf(table);
  auto forEachBlock = [&](auto&& quantize) {
    for (int row = 0; row < dct.HeightInBlocks; ++row) {
      for (int column = 0; column < dct.WidthInBlocks; ++column) {
        const std::int16_t* coefficients =
            &dct.Coefficients[(static_cast<std::size_t>(row) * dct.WidthInBlocks + column) * 64];
        quantize(coefficients, out[row][column]);
      }
    }
  };
  SymbolCounts counts{};
  forEachBlock([&](const std::int16_t* coefficients, JCOEF* block) {
    for (int i = 0; i < 64; ++i) block[i] = RoundQuantize(coefficients[i], steps.Step[i]);
    CountACSymbols(block, counts);
  });
  // `out` already holds the rounded blocks here, and leaving now also keeps a zero Lambda out of
  // the division below.
  if (settings.Lambda <= 0) return;
  const float weight = 1.0F / settings.Lambda;
  for (int pass = 0; pass < settings.Passes; ++pass) {
    const SymbolBits bits = BitsOf(OptimalCodeLengths(counts));
    // Cleared only after `bits` is derived, so that the pass counts its own symbols alone.
    counts = {};
    forEachBlock([&](const std::int16_t* coefficients, JCOEF* block) {
      TrellisQuantizeAC(coefficients, steps, bits, weight, block, counts);
    });
  }
}

}  // namespace tools
