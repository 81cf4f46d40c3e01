// cwebp, as zorv's tool folder has it: Debian's cwebp with the input's EXIF, ICC profile and XMP kept
// (-metadata all). A JPEG stored turned or mirrored, as its EXIF orientation says, is first made upright,
// since browsers ignore the orientation in a WebP: its pixels go to cwebp as a PNG in memory with the same
// metadata, the orientation now 1. Takes cwebp's own arguments; the input is recognised as the argument
// after "--", as zorv passes it (cwebp [-lossless] -o OUTPUT -- INPUT). cwebp's output, messages and exit
// status are the program's own.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cwebp_adapter/turned_jpeg.h"
#include "platform/files.h"
#include "shared/exec.h"

namespace {

constexpr char kCwebp[] = "/usr/bin/cwebp";

int Fail(const std::string& message) {
  std::fprintf(stderr, "cwebp: %s\n", message.c_str());
  return 1;
}

[[nodiscard]] std::pair<bool, base::Error> StartsAsJPEG(const std::string& path) {
  auto [file, err] = platform::File::Open(path);
  if (err) return {false, err};
  char magic[2] = {};
  auto [count, readErr] = file.Read(magic, sizeof magic);
  return {count == 2 && magic[0] == '\xFF' && magic[1] == '\xD8', readErr};
}

// Makes `input` name an upright PNG in `upright` when it is a JPEG that needs turning. An input that cannot
// be read, or whose header is damaged, is left to cwebp, which says so in its own words.
[[nodiscard]] base::Error TurnUpright(std::string& input, std::optional<tools::MemoryFile>& upright) {
  auto [jpegInput, probeErr] = StartsAsJPEG(input);
  if (probeErr || !jpegInput) return base::Error();
  auto [bytes, readErr] = platform::ReadFile(input);
  if (readErr) return base::Error();
  tools::TurnedJPEG jpeg(bytes);
  if (jpeg.ReadHeader() || !jpeg.NeedsTurning()) return base::Error();
  auto [memory, memoryErr] = tools::MemoryFile::Create("upright.png");
  if (memoryErr) return memoryErr;
  auto [png, openErr] = platform::File::Create(memory.Path(), 0600);
  if (openErr) return openErr;
  if (auto err = jpeg.WriteUprightPNG(png)) return base::Error::New(input + ": " + err.Message());
  input = memory.Path();
  upright = std::move(memory);
  return base::Error();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args = {"-metadata", "all"};
  args.insert(args.end(), argv + 1, argv + argc);
  // Kept open until cwebp, which replaces this process, has read it.
  std::optional<tools::MemoryFile> upright;
  const std::size_t n = args.size();
  if (n >= 2 && args[n - 2] == "--") {
    if (auto err = TurnUpright(args[n - 1], upright)) return Fail(err.Message());
  }
  return Fail(tools::ReplaceProcess(kCwebp, args).Message());
}
