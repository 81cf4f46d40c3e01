#pragma once

#include <vector>

#include "score/scale_measure.h"

namespace score {

// The score from the norms of every scale measured (up to six, finest first): their weighted sum, mapped
// to 100 for no error and down from there.
double FinalScore(const std::vector<ScaleNorms>& scales);

}  // namespace score
