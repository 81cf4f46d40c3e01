// ssimulacra2 ORIGINAL DISTORTED: prints the SSIMULACRA 2.1 score of the distorted image against the
// original, each a PNG, JPEG, GIF, WebP or AVIF file decoded as zorv decodes it for its own scores
// (upright, colour-managed to sRGB). With no arguments it reads one "ORIGINAL<TAB>DISTORTED" pair a line
// from standard input and answers each with a line, keeping the last original decoded: the benchmark
// scripts score many outputs of one image against it. A pair that cannot be scored answers "error: WHY".
#include <cstdio>
#include <iostream>
#include <string>
#include <utility>

#include "img/decode_image.h"
#include "score/ssimulacra2.h"

namespace {

std::pair<score::Picture, base::Error> Decode(const std::string& path) {
  auto [frames, err] = img::DecodeImage(path, 1);
  if (err) return {{}, base::Error::New(path + ": " + err.Message())};
  img::Image& image = frames.front();
  return {score::Picture{image.Width, image.Height, image.Channels, std::move(image.Pixels), 0}, {}};
}

class PairScorer {
 public:
  std::pair<double, base::Error> Score(const std::string& originalPath, const std::string& distortedPath) {
    if (originalPath != originalPath_) {
      originalPath_.clear();
      auto [picture, err] = Decode(originalPath);
      if (err) return {0, err};
      original_ = std::move(picture);
      originalPath_ = originalPath;
    }
    auto [distorted, err] = Decode(distortedPath);
    if (err) return {0, err};
    return score::SSIMULACRA2(original_, distorted);
  }

 private:
  std::string originalPath_;
  score::Picture original_;
};

}  // namespace

int main(int argc, char** argv) {
  PairScorer scorer;
  if (argc == 3) {
    const auto [score, err] = scorer.Score(argv[1], argv[2]);
    if (err) {
      std::fprintf(stderr, "ssimulacra2: %s\n", err.Message().c_str());
      return 1;
    }
    std::printf("%.8f\n", score);
    return 0;
  }
  if (argc != 1) {
    std::fprintf(stderr, "usage: ssimulacra2 [ORIGINAL DISTORTED]\n");
    return 2;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::size_t tab = line.find('\t');
    const auto [score, err] = tab == std::string::npos
                                  ? std::pair(0.0, base::Error::New("expected ORIGINAL<TAB>DISTORTED"))
                                  : scorer.Score(line.substr(0, tab), line.substr(tab + 1));
    if (err) {
      std::printf("error: %s\n", err.Message().c_str());
    } else {
      std::printf("%.8f\n", score);
    }
    std::fflush(stdout);
  }
  return 0;
}
