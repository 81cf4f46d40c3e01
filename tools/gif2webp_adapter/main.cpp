// gif2webp, as zorv's tool folder has it: Debian's gif2webp with the GIF's ICC profile kept besides its
// XMP (-metadata all; it keeps only XMP by default). Takes gif2webp's own arguments; its output, messages
// and exit status are the program's own.
#include <cstdio>
#include <string>
#include <vector>

#include "shared/exec.h"

int main(int argc, char** argv) {
  std::vector<std::string> args = {"-metadata", "all"};
  args.insert(args.end(), argv + 1, argv + argc);
  auto [status, err] = tools::HandOver(tools::DebianProgram("gif2webp"), args);
  if (!err) return status;
  std::fprintf(stderr, "gif2webp: %s\n", err.Message().c_str());
  return 1;
}
