#pragma once

#include <cstdint>
#include <vector>

namespace score {

// A decoded 8-bit picture, rows top to bottom, pixels packed: RGB (Channels 3) or RGBA with straight, not
// premultiplied, alpha (Channels 4). Bytes holds Width * Height * Channels values.
struct Picture {
  int Width = 0;
  int Height = 0;
  int Channels = 3;
  std::vector<uint8_t> Bytes;
  // How the values encode light: 0 for the sRGB curve (what colour-managed decoding gives), or the
  // exponent of a plain power curve, value = light ^ EncodingGamma, which a PNG's gAMA chunk declares
  // (0.45455 for the common 2.2 display curve): such a file is scored as it is, without requantising it.
  double EncodingGamma = 0;
};

}  // namespace score
