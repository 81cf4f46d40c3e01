// avifenc, as zorv's tool folder has it: the PNG, JPEG or still GIF at INPUT made an AVIF at OUTPUT with
// zorv's settings (encoder_settings.h), its EXIF, XMP and ICC profile kept, a turned JPEG shown upright
// through irot and imir, the chroma chosen as avif_input.h says. Debian's avifenc encodes and writes it,
// taking the picture from this program as YUV planes (avifenc_run.h). Animations are refused.
//   avifenc -o OUTPUT -- INPUT
//   avifenc -target N -o OUTPUT -- INPUT
// The second writes the smallest AVIF whose SSIMULACRA2 score reaches N (50 to 95), found by a search over
// the quantizer in this process with libavif's encoder, the same that avifenc runs; when none is smaller
// than the input, nothing is written, "cannot reach score N smaller" goes to standard error and the exit
// status is 3. Other errors exit with 1, and 2 for a wrong command line.
#include <cstdio>
#include <string>
#include <vector>

#include "avif_adapter/avif_input.h"
#include "avif_adapter/avif_search.h"
#include "avif_adapter/avifenc_run.h"
#include "platform/files.h"
#include "quality_search/target_option.h"

namespace {

int Fail(const std::string& message, int status = 1) {
  std::fprintf(stderr, "avifenc: %s\n", message.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto [target, targetErr] = tools::TakeTarget(args);
  if (targetErr) return Fail(targetErr.Message(), 2);
  if (args.size() != 4 || args[0] != "-o" || args[2] != "--") {
    return Fail("usage: avifenc [-target N] -o OUTPUT -- INPUT", 2);
  }
  const std::string& output = args[1];
  const std::string& input = args[3];
  auto [file, readErr] = platform::ReadFile(input);
  if (readErr) return Fail(readErr.Message());
  auto [picture, err] = tools::ReadAVIFInput(file);
  if (err) return Fail(input + ": " + err.Message());
  if (target) return tools::SearchAVIF(picture, input, file.size(), output, *target);
  return tools::RunAvifenc(picture, output);
}
