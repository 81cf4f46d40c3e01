// Scores compressed files as the server scores a result: score_driver ORIGINAL DISTORTED... prints, one a
// line, the SSIMULACRA 2.1 score of each distorted file against the original, both decoded in full to
// sRGB (any format zorv reads; orientation and colour profiles applied). For the benchmark scripts.
#include <cstdio>
#include <string>
#include <utility>

#include "img/decode_image.h"
#include "score/ssimulacra2.h"

namespace {

std::pair<score::Picture, base::Error> Decode(const std::string& path) {
  auto [frames, err] = img::DecodeImage(path, 1);
  if (err) return {score::Picture(), base::Error::New(path + ": " + err.Message())};
  img::Image& image = frames.front();
  return {score::Picture{image.Width, image.Height, image.Channels, std::move(image.Pixels)}, base::Error()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: score_driver ORIGINAL DISTORTED...\n");
    return 2;
  }
  auto [original, err] = Decode(argv[1]);
  if (err) {
    std::fprintf(stderr, "%s\n", err.Message().c_str());
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    auto [distorted, decodeErr] = Decode(argv[i]);
    if (decodeErr) {
      std::fprintf(stderr, "%s\n", decodeErr.Message().c_str());
      return 1;
    }
    auto [value, scoreErr] = score::SSIMULACRA2(original, distorted);
    if (scoreErr) {
      std::fprintf(stderr, "%s: %s\n", argv[i], scoreErr.Message().c_str());
      return 1;
    }
    std::printf("%.3f\n", value);
  }
  return 0;
}
