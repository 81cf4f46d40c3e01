#pragma once

#include <cstdio>
#include <span>
#include <vector>

#include <jpeglib.h>

#include "cjpeg_mod/scan_cost.h"

namespace tools {

// The progressive script, among the usual ones, that codes these coefficients in the fewest bytes: the DC
// coefficients in one interleaved scan, with or without a refinement bit; each component's AC coefficients
// whole or split into a low and a high band, sent whole or one or two bits short and refined after. The
// luma (component 0 of YCbCr, and every component of other colour spaces) has more splits and depths to
// choose from than the chroma. Each choice is made on its own, since every scan costs the same whatever
// the others are (see scan_cost.h). The scans go in the order a viewer gains most from: DC, the low bands,
// the high bands, the refinements.
std::vector<jpeg_scan_info> SmallestScript(std::span<const ComponentCoefficients> components, bool ycc, int mcuColumns,
                                           int mcuRows);

}  // namespace tools
