#pragma once

#include <string>

#include "avif_adapter/avif_input.h"

namespace tools {

// Hands the picture over to Debian's avifenc, which encodes it with its settings and writes `output`:
// its planes as a YUV4MPEG2 stream and its metadata, all through files in memory (avifenc takes the turn
// from the EXIF, as the image did). Returns the exit status for main: avifenc's own (on Linux it replaces this
// process), or 1 when it could not be started, with the reason on standard error.
int RunAvifenc(const AVIFInput& picture, const std::string& output);

}  // namespace tools
