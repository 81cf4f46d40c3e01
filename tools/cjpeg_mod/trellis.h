#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

#include "cjpeg_mod/huffman_lengths.h"

// Rate-distortion optimised quantization of one component's blocks: each coefficient's quantized value is
// chosen to minimise bits + distortion / lambda instead of being rounded on its own. The bits are those of
// the run/size symbols, with their extra bits, under the Huffman code lengths of the previous pass; the
// distortion is the squared error in units of each coefficient's quantization step, so the table's
// perceptual weights carry over. Pure functions, safe on any thread.
namespace tools {

// What a coded symbol costs, in bits with its extra bits, under one set of code lengths.
struct SymbolBits {
  std::array<float, 256> Bits;
};

// The costs under `lengths`; a symbol that did not occur costs a bit more than the longest one that did.
SymbolBits BitsOf(const CodeLengths& lengths);

// A component's coefficients before quantization, as ForwardDCT gives them, 64 to a block in natural order.
struct ScaledStep {
  std::array<float, 64> Inverse;  // 1 / (8 * quantization step), natural order
  std::array<int, 64> Step;       // 8 * quantization step
};
ScaledStep StepsOf(const JQUANT_TBL& table);

// Plain rounding, as libjpeg's quantizer does it: the nearest multiple of the step, halves away from zero.
JCOEF RoundQuantize(int coefficient, int step);

// Quantizes the AC coefficients of one block (out[0] is left alone) with the trellis over run/size symbols,
// the end-of-block decision included, and adds the block's symbols, as a sequential scan would code them, to
// `counts`. `weight` is 1 / lambda.
void TrellisQuantizeAC(const std::int16_t* dct, const ScaledStep& steps, const SymbolBits& bits, float weight,
                       JCOEF* out, SymbolCounts& counts);

// Adds the AC symbols of an already quantized block to `counts`, as a sequential scan would code them.
void CountACSymbols(const JCOEF* block, SymbolCounts& counts);

}  // namespace tools
