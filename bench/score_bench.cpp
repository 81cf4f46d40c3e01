// The SSIMULACRA 2.1 score of one pair on one thread, at the sizes zorv meets most: a 12-megapixel photo
// (4000x3000) and a 1-megapixel picture. The pictures are made up (gradients, edges and fine detail, the
// distorted one with noise as a lossy encoder leaves); the work does not depend on what they show.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "score/ssimulacra2.h"

namespace {

score::Picture Photo(int width, int height, int noise) {
  score::Picture picture{width, height, 3, {}};
  picture.Bytes.resize(static_cast<std::size_t>(width) * height * 3);
  uint32_t state = 1;
  std::size_t at = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double shade = 0.5 + 0.4 * std::sin(x * 0.003) * std::cos(y * 0.004);
      const double detail = ((x / 9 + y / 11) % 2) * 0.1 + 0.05 * std::sin(x * 0.7 + y * 0.3);
      for (int c = 0; c < 3; ++c) {
        state = state * 1103515245 + 12345;
        const int jitter = noise ? static_cast<int>((state >> 16) % (2 * noise + 1)) - noise : 0;
        const int value = static_cast<int>(255 * (shade * (0.8 + 0.1 * c) + detail)) + jitter;
        picture.Bytes[at++] = static_cast<uint8_t>(std::clamp(value, 0, 255));
      }
    }
  }
  return picture;
}

void BmSSIMULACRA2(benchmark::State& state) {
  const auto width = static_cast<int>(state.range(0));
  const auto height = static_cast<int>(state.range(1));
  const score::Picture original = Photo(width, height, 0);
  const score::Picture distorted = Photo(width, height, 4);
  for (auto _ : state) {
    const auto [score, error] = score::SSIMULACRA2(original, distorted);
    if (error) state.SkipWithError(error.Message().c_str());
    benchmark::DoNotOptimize(score);
  }
  state.counters["ns_per_pixel"] = benchmark::Counter(
      static_cast<double>(width) * height, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BmSSIMULACRA2)->Args({4000, 3000})->Args({1000, 1000})->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
