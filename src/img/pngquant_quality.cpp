#include "img/pngquant_quality.h"

#include <algorithm>
#include <array>

namespace img {

namespace {

// Measured with bench/quality.sh's PNGs and screenshots: for each target, the range that kept the most of
// them at or above it, smallest first.
struct Step {
  int Target;
  QualityRange Range;
};
constexpr std::array<Step, 4> kSteps = {{
    {60, {60, 90}},
    {65, {60, 95}},
    {70, {60, 100}},
    {95, {99, 100}},
}};

}  // namespace

QualityRange PngquantQualityFor(int target) {
  // Between two measured targets, the higher one's range, which reaches both.
  target = std::min(target, kSteps.back().Target);
  return std::find_if(kSteps.begin(), kSteps.end(), [&](const Step& s) { return s.Target >= target; })->Range;
}

}  // namespace img
