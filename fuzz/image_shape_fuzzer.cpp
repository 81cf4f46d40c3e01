// libFuzzer target: any bytes, as a file, through ReadImageShape; a shape it gives must be a real one.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "img/image_shape.h"

namespace {

// ReadImageShape reads a path, so every input goes through one scratch file of this process.
const std::string& ScratchPath() {
  static const std::string kPath = [] {
    std::string name = "/tmp/zorv-shape-fuzz-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) {
      std::perror("mkstemp");
      std::abort();
    }
    close(fd);
    return name;
  }();
  return kPath;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = ScratchPath();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::abort();
  }
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  auto [shape, error] = img::ReadImageShape(path);
  if (!error && (shape.Width <= 0 || shape.Height <= 0 || shape.Frames <= 0 || shape.Format.empty())) {
    std::abort();
  }
  return 0;
}
