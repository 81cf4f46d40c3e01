/*
 * Turns packed 8-bit pixels into separate linear channels by table lookup, with the alpha byte
 * choosing the composited entry where there are four channels.
 */
#include "score/picture_rows.h"

#include <cstddef>
#include <cstdint>

namespace score {

void PictureRows::Read(int y, int x, int count, float* r, float* g, float* b) const {
  const std::size_t channels = picture_.Channels;
  // Widened before multiplying, since the byte offset into a large picture can exceed an int.
  const uint8_t* pixel =
      picture_.Bytes.data() + (static_cast<std::size_t>(y) * picture_.Width + static_cast<std::size_t>(x)) * channels;
  if (channels == 4) {
    for (int i = 0; i < count; ++i, pixel += 4) {
      r[i] = table_.Composited(pixel[0], pixel[3]);
      g[i] = table_.Composited(pixel[1], pixel[3]);
      b[i] = table_.Composited(pixel[2], pixel[3]);
    }
    return;
  }
  for (int i = 0; i < count; ++i, pixel += 3) {
    r[i] = table_.Plain(pixel[0]);
    g[i] = table_.Plain(pixel[1]);
    b[i] = table_.Plain(pixel[2]);
  }
}

}  // namespace score
