// libFuzzer target: any bytes, as a file, through MakeThumbnail and, when that succeeds, PNGImageToBytes.
#include <cstdint>
#include <string>

#include "scratch_file.h"
#include "img/thumbnail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = WriteScratchFile("/tmp/zorv-thumbnail-fuzz-XXXXXX", data, size);
  auto [image, error] = img::MakeThumbnail(path);
  if (!error) {
    // Encoding runs for the faults it may hit; a refusal of the bytes is as good an outcome as the bytes.
    static_cast<void>(img::PNGImageToBytes(image));
  }
  return 0;
}
