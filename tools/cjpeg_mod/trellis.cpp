/*
 * Picks the quantized AC values of an 8x8 block as the cheapest path through its coefficients and
 * counts the Huffman symbols they code to. BitsOf and StepsOf first turn code lengths and a
 * quantization table into lookup arrays, which TrellisQuantizeAC reads for each block. It passes
 * the finished block to CountACSymbols, so trellis and plain blocks are counted by the same rules.
 * Counts are added to the caller's array and never cleared here.
 */
#include "cjpeg_mod/trellis.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "cjpeg_mod/zigzag.h"

namespace tools {

namespace {

constexpr int kEOB = 0x00;
constexpr int kZRL = 0xF0;

int SizeOf(int magnitude) { return std::bit_width(static_cast<unsigned>(magnitude)); }

}  // namespace

SymbolBits BitsOf(const CodeLengths& lengths) {
  const int longest = *std::max_element(lengths.begin(), lengths.end());
  SymbolBits bits;
  for (int symbol = 0; symbol < 256; ++symbol) {
    // Length 0 marks a symbol without a code; taken as it stands, it would make that symbol look
    // free.
    const int length = lengths[symbol] > 0 ? lengths[symbol] : std::min(longest + 1, 16);
    bits.Bits[symbol] = static_cast<float>(length + (symbol & 15));
  }
  return bits;
}

ScaledStep StepsOf(const JQUANT_TBL& table) {
  ScaledStep steps;
  for (int i = 0; i < 64; ++i) {
    steps.Step[i] = 8 * table.quantval[i];
    steps.Inverse[i] = 1.0F / static_cast<float>(steps.Step[i]);
  }
  return steps;
}

JCOEF RoundQuantize(int coefficient, int step) {
  const int magnitude = (std::abs(coefficient) + step / 2) / step;
  return static_cast<JCOEF>(coefficient < 0 ? -magnitude : magnitude);
}

void TrellisQuantizeAC(const std::int16_t* dct, const ScaledStep& steps, const SymbolBits& bits, float weight,
                       JCOEF* out, SymbolCounts& counts) {
  // Node 0 is the block's start; node n > 0 is "the n-1th coefficient that may be nonzero is the last
  // nonzero one so far", with the best cost of getting there, its value and the node before it.
  std::array<int, 64> position;
  std::array<float, 64> cost;
  std::array<int, 64> value;
  std::array<int, 64> before;
  position[0] = 0;
  cost[0] = 0;
  int nodes = 1;
  const float zrl = bits.Bits[kZRL];
  for (int k = 1; k < 64; ++k) {
    const int natural = kNaturalOrder[k];
    const float x = static_cast<float>(std::abs(dct[natural])) * steps.Inverse[natural];
    const int rounded = RoundQuantize(std::abs(dct[natural]), steps.Step[natural]);
    out[natural] = 0;
    if (rounded == 0) continue;
    // The rounded value and the one below it; zero is the choice of leaving k inside a run.
    float best = INFINITY;
    int bestValue = 0;
    int bestBefore = 0;
    for (int v = rounded; v >= std::max(1, rounded - 1); --v) {
      const int size = SizeOf(v);
      // Equals weight * ((v - x)^2 - x^2), the error relative to choosing zero, so the zeros of a
      // run add nothing to a path. With x = 1.4, v = 1 gives -1.8 * weight.
      const float distortion = weight * static_cast<float>(v) * (static_cast<float>(v) - 2 * x);
      for (int n = 0; n < nodes; ++n) {
        const int run = k - position[n] - 1;
        // A run of 20 zeros costs one ZRL plus the symbol for run 4.
        const float c = cost[n] + static_cast<float>(run >> 4) * zrl + bits.Bits[(run & 15) << 4 | size] + distortion;
        if (c < best) {
          best = c;
          bestValue = v;
          bestBefore = n;
        }
      }
    }
    position[nodes] = k;
    cost[nodes] = best;
    value[nodes] = dct[natural] < 0 ? -bestValue : bestValue;
    before[nodes] = bestBefore;
    ++nodes;
  }
  int last = 0;
  // Starts from the all-zero block, which wins ties. A path ending at position 63 fills the block
  // and pays for no end-of-block.
  float best = bits.Bits[kEOB];
  for (int n = 1; n < nodes; ++n) {
    const float c = cost[n] + (position[n] < 63 ? bits.Bits[kEOB] : 0.0F);
    if (c < best) {
      best = c;
      last = n;
    }
  }
  for (int n = last; n > 0; n = before[n]) out[kNaturalOrder[position[n]]] = static_cast<JCOEF>(value[n]);
  CountACSymbols(out, counts);
}

void CountACSymbols(const JCOEF* block, SymbolCounts& counts) {
  int run = 0;
  for (int k = 1; k < 64; ++k) {
    const int v = block[kNaturalOrder[k]];
    if (v == 0) {
      ++run;
      continue;
    }
    // ZRLs count only once a nonzero value follows; trailing zeros become one end-of-block.
    counts[kZRL] += static_cast<unsigned>(run >> 4);
    ++counts[(run & 15) << 4 | SizeOf(std::abs(v))];
    run = 0;
  }
  if (run > 0) ++counts[kEOB];
}

}  // namespace tools
