// cwebp, as zorv's tool folder has it: Debian's cwebp with the input's EXIF, ICC profile and XMP kept
// (-metadata all). A JPEG stored turned or mirrored, as its EXIF orientation says, is first made upright,
// since browsers ignore the orientation in a WebP: its pixels go to cwebp as a PNG on its standard input,
// with the same metadata, the orientation now 1. Takes cwebp's own arguments; the input is recognised as
// the argument after "--", as zorv passes it (cwebp [-lossless] -o OUTPUT -- INPUT). cwebp's output,
// messages and exit status are the program's own.
//   cwebp -target N -o OUTPUT -- INPUT
// instead writes the smallest lossy WebP whose SSIMULACRA2 score reaches N (50 to 95), found by a search
// over cwebp's quality in this process (webp_search.h); when none is smaller than the input, nothing is
// written, "cannot reach score N smaller" goes to standard error and the exit status is 3. A wrong -target,
// or other options beside it, exit with 2.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cwebp_adapter/turned_jpeg.h"
#include "cwebp_adapter/webp_search.h"
#include "platform/files.h"
#include "quality_search/target_option.h"
#include "shared/exec.h"

namespace {

int Fail(const std::string& message, int status = 1) {
  std::fprintf(stderr, "cwebp: %s\n", message.c_str());
  return status;
}

[[nodiscard]] std::pair<bool, base::Error> StartsAsJPEG(const std::string& path) {
  auto [file, err] = platform::File::Open(path);
  if (err) return {false, err};
  char magic[2] = {};
  auto [count, readErr] = file.Read(magic, sizeof magic);
  return {count == 2 && magic[0] == '\xFF' && magic[1] == '\xD8', readErr};
}

// The upright PNG of `input` when it is a JPEG that needs turning, else nothing. An input that cannot be
// read, or whose header is damaged, is left to cwebp, which says so in its own words.
[[nodiscard]] std::pair<std::optional<std::string>, base::Error> UprightPNG(const std::string& input) {
  auto [jpegInput, probeErr] = StartsAsJPEG(input);
  if (probeErr || !jpegInput) return {std::nullopt, base::Error()};
  auto [bytes, readErr] = platform::ReadFile(input);
  if (readErr) return {std::nullopt, base::Error()};
  tools::TurnedJPEG jpeg(bytes);
  if (jpeg.ReadHeader() || !jpeg.NeedsTurning()) return {std::nullopt, base::Error()};
  auto [png, err] = jpeg.UprightPNG();
  if (err) return {std::nullopt, base::Error::New(input + ": " + err.Message())};
  return {std::move(png), base::Error()};
}

// The search takes its output and input the way zorv passes them, and nothing else.
int Search(const std::vector<std::string>& args, int target) {
  if (args.size() != 4 || args[0] != "-o" || args[2] != "--") {
    return Fail("-target takes -o OUTPUT -- INPUT and no other option", 2);
  }
  return tools::SearchWebP(args[3], args[1], target);
}

// cwebp itself, with the metadata kept and a turned JPEG made upright first.
int HandOverToCwebp(const std::vector<std::string>& given) {
  std::vector<std::string> args = {"-metadata", "all"};
  args.insert(args.end(), given.begin(), given.end());
  std::optional<std::string> upright;
  const std::size_t n = args.size();
  if (n >= 2 && args[n - 2] == "--") {
    auto [png, err] = UprightPNG(args[n - 1]);
    if (err) return Fail(err.Message());
    upright = std::move(png);
    // cwebp reads "-" from its standard input.
    // Assigned as a string: g++ 12 takes the copy of a literal here for an overlapping one (-Wrestrict).
    if (upright) args[n - 1] = std::string("-");
  }
  auto [status, err] = tools::HandOver(tools::DebianProgram("cwebp"), args, upright);
  return err ? Fail(err.Message()) : status;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto [target, err] = tools::TakeTarget(args);
  if (err) return Fail(err.Message(), 2);
  return target ? Search(args, *target) : HandOverToCwebp(args);
}
