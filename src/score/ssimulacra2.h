#pragma once

#include <utility>

#include "base/error.h"
#include "score/picture.h"

namespace score {

// The SSIMULACRA 2.1 score of distorted against original: 100 for the same pixels, about 90 where no one
// sees a difference, 70 high, 50 medium quality, and lower (negative too) the more the distortion shows.
// Transparent pixels are composited on a dark and a bright grey and the worse score counts; a distorted
// picture without alpha against an original with it is compared as its plain colours. The pictures must
// be the same size, at least 8x8. Runs on the calling thread; any number of calls may run at once.
[[nodiscard]] std::pair<double, base::Error> SSIMULACRA2(const Picture& original, const Picture& distorted);

}  // namespace score
