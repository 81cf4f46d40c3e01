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

// Quantizes one component's blocks into `out` (rows of at least dct.WidthInBlocks blocks): DC by rounding,
// AC by the trellis, whose first pass takes the code lengths of plain rounding. Runs on any thread; touches
// only its arguments.
void QuantizeComponent(const ComponentDCT& dct, const JQUANT_TBL& table, const TrellisSettings& settings,
                       JBLOCKARRAY out);

}  // namespace tools
