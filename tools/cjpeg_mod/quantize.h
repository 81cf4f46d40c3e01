#pragma once

#include <cstdio>

#include <jpeglib.h>

#include "cjpeg_mod/block_transform.h"

namespace tools {

// How hard the trellis trades distortion for bits, and how often it runs.
struct TrellisSettings {
  float Lambda = 0;  // squared quantization steps of error worth one bit; 0 keeps plain rounding
  int Passes = 2;    // trellis passes, each with the code lengths that the one before produced
};

// Where a component's blocks sit in its MCUs, which decides the order the DC scan codes them in: in an
// interleaved scan (several components) MCU by MCU, each MCU's H x V blocks row by row; alone, row by row.
struct BlockOrder {
  int H = 1;
  int V = 1;
  bool Interleaved = false;
};

// Quantizes one component's blocks into `out` (rows of at least dct.WidthInBlocks blocks) by the trellis:
// the AC coefficients in passes, the first under the code lengths of plain rounding, then the DC
// coefficients along the DC scan's order under the code lengths of their rounded differences. Runs on any thread;
// touches only its arguments.
void QuantizeComponent(const ComponentDCT& dct, const JQUANT_TBL& table, const TrellisSettings& settings,
                       const BlockOrder& order, JBLOCKARRAY out);

}  // namespace tools
