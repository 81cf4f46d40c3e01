#pragma once

#include <vector>

#include "score/scale_measure.h"

namespace score {

// The score from the norms of every scale measured (up to six, finest first): their weighted sum, mapped
// to 100 for no error and down from there.
double FinalScore(const std::vector<ScaleNorms>& scales);

// Whether a channel's SSIM norms have weight at `scale` when `scales` scales are measured. Where they have
// not (at the finest scale no channel's has, at the next one X's alone), the map need not be computed.
bool WeighsSSIM(int channel, int scale, int scales);

}  // namespace score
