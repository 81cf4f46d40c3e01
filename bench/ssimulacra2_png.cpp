// ssimulacra2-png [--half] ORIGINAL.png DISTORTED.png: prints the SSIMULACRA 2.1 score of the distorted
// picture against the original (100 for the same pixels), for the benchmark scripts. With --half, both
// pictures are first halved with the same filter (2x2 means in linear light), to see whether a score at
// half size could stand for the full one (bench/score.sh).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "score/png_picture.h"
#include "score/ssimulacra2.h"

namespace {

double Decode(int value, double encodingGamma) {
  const double encoded = value / 255.0;
  if (encodingGamma > 0) return std::pow(encoded, 1 / encodingGamma);
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

uint8_t Encode(double linear, double encodingGamma) {
  const double encoded = encodingGamma > 0     ? std::pow(linear, encodingGamma)
                         : linear <= 0.0031308 ? linear * 12.92
                                               : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return static_cast<uint8_t>(std::clamp(std::lround(encoded * 255), 0L, 255L));
}

// Each pixel the mean of a 2x2 block (the last row and column repeated at an odd size): alpha as it is,
// colours in linear light weighted by their alpha.
score::Picture Half(const score::Picture& picture) {
  score::Picture half{(picture.Width + 1) / 2, (picture.Height + 1) / 2, picture.Channels, {}, picture.EncodingGamma};
  const auto at = [&](int x, int y) {
    return picture.Bytes.data() + (static_cast<std::size_t>(std::min(y, picture.Height - 1)) * picture.Width +
                                   std::min(x, picture.Width - 1)) *
                                      picture.Channels;
  };
  for (int y = 0; y < half.Height; ++y) {
    for (int x = 0; x < half.Width; ++x) {
      const uint8_t* block[4] = {at(2 * x, 2 * y), at(2 * x + 1, 2 * y), at(2 * x, 2 * y + 1),
                                 at(2 * x + 1, 2 * y + 1)};
      double weights[4];
      double total = 0;
      for (int i = 0; i < 4; ++i) total += weights[i] = picture.Channels == 4 ? block[i][3] / 255.0 : 1.0;
      for (int c = 0; c < 3; ++c) {
        double light = 0;
        for (int i = 0; i < 4; ++i)
          light += (total > 0 ? weights[i] / total : 0.25) * Decode(block[i][c], picture.EncodingGamma);
        half.Bytes.push_back(Encode(light, picture.EncodingGamma));
      }
      if (picture.Channels == 4) half.Bytes.push_back(static_cast<uint8_t>(std::lround(total / 4 * 255)));
    }
  }
  return half;
}

}  // namespace

int main(int argc, char** argv) {
  const bool half = argc == 4 && std::strcmp(argv[1], "--half") == 0;
  if (argc != 3 && !half) {
    std::fprintf(stderr, "usage: ssimulacra2-png [--half] ORIGINAL.png DISTORTED.png\n");
    return 2;
  }
  auto [original, originalError] = testing_support::ReadPNGPicture(argv[argc - 2]);
  auto [distorted, distortedError] = testing_support::ReadPNGPicture(argv[argc - 1]);
  for (const base::Error& error : {originalError, distortedError}) {
    if (error) {
      std::fprintf(stderr, "ssimulacra2-png: %s\n", error.Message().c_str());
      return 1;
    }
  }
  const auto [score, error] =
      half ? score::SSIMULACRA2(Half(original), Half(distorted)) : score::SSIMULACRA2(original, distorted);
  if (error) {
    std::fprintf(stderr, "ssimulacra2-png: %s\n", error.Message().c_str());
    return 1;
  }
  std::printf("%.8f\n", score);
  return 0;
}
