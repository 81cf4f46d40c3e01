// Prints the quantizer's quality range that the server asks for a target score, as MIN-MAX:
// pngquant_quality_driver N. For bench/quality_formats.py, which runs pngquant-mod as the server does.
#include <cstdio>
#include <cstdlib>

#include "img/pngquant_quality.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pngquant_quality_driver TARGET\n");
    return 2;
  }
  const img::QualityRange range = img::PngquantQualityFor(std::atoi(argv[1]));
  std::printf("%d-%d\n", range.Min, range.Max);
  return 0;
}
