#pragma once

#include <array>

#include "score/blur.h"
#include "score/error_maps.h"
#include "score/linear_rows.h"

namespace score {

// The error norms of the three XYB channels (X, Y, B - Y) at one scale.
using ScaleNorms = std::array<ChannelNorms, 3>;

// Which channels' SSIM maps to compute (the others' SSIM norms are left zero).
using SSIMChannels = std::array<bool, 3>;

// Measures one scale of two pictures of the same size. Streams down the picture in strips of columns, so
// that what it keeps (a few rows of each blurred map) stays in the processor's cache.
ScaleNorms MeasureScale(const LinearRows& original, const LinearRows& distorted, const BlurWeights& weights,
                        SSIMChannels withSSIM);

}  // namespace score
