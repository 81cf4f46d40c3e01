// libFuzzer target: any bytes, as a file, through MakeThumbnail and, when that succeeds, PNGImageToBytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "img/thumbnail.h"

namespace {

// MakeThumbnail reads a path, so every input goes through one scratch file of this process.
const std::string& ScratchPath() {
  static const std::string kPath = [] {
    std::string name = "/tmp/zorv-thumbnail-fuzz-XXXXXX";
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
  auto [image, error] = img::MakeThumbnail(path);
  if (!error) {
    // Encoding runs for the faults it may hit; a refusal of the bytes is as good an outcome as the bytes.
    static_cast<void>(img::PNGImageToBytes(image));
  }
  return 0;
}
