// ssimulacra2-png ORIGINAL.png DISTORTED.png: prints the SSIMULACRA 2.1 score of the distorted picture
// against the original (100 for the same pixels), for the benchmark scripts.
#include <cstdio>

#include "score/png_picture.h"
#include "score/ssimulacra2.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ssimulacra2-png ORIGINAL.png DISTORTED.png\n");
    return 2;
  }
  auto [original, originalError] = testing_support::ReadPNGPicture(argv[1]);
  auto [distorted, distortedError] = testing_support::ReadPNGPicture(argv[2]);
  for (const base::Error& error : {originalError, distortedError}) {
    if (error) {
      std::fprintf(stderr, "ssimulacra2-png: %s\n", error.Message().c_str());
      return 1;
    }
  }
  const auto [score, error] = score::SSIMULACRA2(original, distorted);
  if (error) {
    std::fprintf(stderr, "ssimulacra2-png: %s\n", error.Message().c_str());
    return 1;
  }
  std::printf("%.8f\n", score);
  return 0;
}
