#pragma once

namespace score {

// Linear RGB to the metric's XYB: the opsin absorbance mix, cube roots, then X scaled and offset, Y
// offset, and B taken as B - Y, so that every channel lies in about 0..1 as the SSIM formula needs.
// count values of r, g and b in; x, y and bMinusY out. No two of the arrays may overlap.
void ToPositiveXYB(const float* r, const float* g, const float* b, int count, float* x, float* y, float* bMinusY);

}  // namespace score
