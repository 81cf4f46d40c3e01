// libFuzzer target: any bytes through the PNG chunk reader and the colour-profile scan. A chunk read
// whole must write back as the very bytes it was read from.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "img/png_chunk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  (void)img::PNGExistColorProfile(raw);
  auto [chunk, err] = img::ParsePNGChunk(raw);
  if (!err && chunk.Bytes() != raw.substr(0, chunk.Length())) std::abort();
  return 0;
}
