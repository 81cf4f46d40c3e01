// libFuzzer target: any bytes, as a file, through ReadImageShape and, when that finds an image, through
// DecodeImage: a shape must be a real one, and a decoded frame must be of the size the shape says.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "img/decode_image.h"
#include "img/image_shape.h"

namespace {

// ReadImageShape and DecodeImage read a path, so every input goes through one scratch file of this process.
const std::string& ScratchPath() {
  static const std::string kPath = [] {
    std::string name = "/tmp/zorv-image-fuzz-XXXXXX";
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
  if (error) {
    return 0;
  }
  if (shape.Width <= 0 || shape.Height <= 0 || shape.Frames <= 0 || shape.Format.empty()) {
    std::abort();
  }
  auto [frames, decodeErr] = img::DecodeImage(path, 3);
  for (const img::Image& frame : frames) {
    if (frame.Width != shape.Width || frame.Height != shape.Height) {
      std::abort();
    }
  }
  return 0;
}
