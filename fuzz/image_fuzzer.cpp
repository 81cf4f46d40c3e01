// libFuzzer target: any bytes, as a file, through ReadImageShape and, when that finds an image, through
// DecodeImage: a shape must be a real one, and a decoded frame must be of the size the shape says.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scratch_file.h"
#include "img/decode_image.h"
#include "img/image_shape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = WriteScratchFile("/tmp/zorv-image-fuzz-XXXXXX", data, size);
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
