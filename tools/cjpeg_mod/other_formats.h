#pragma once

#include <string_view>
#include <utility>

#include "cjpeg_mod/options.h"
#include "base/error.h"

namespace tools {

// Hands an input that is not a JPEG (GIF, BMP, PPM, Targa) to Debian's cjpeg, which reads those formats
// itself, with the same settings and the table text `tables` given as a file in memory. Returns cjpeg's exit
// status, or why it could not be started (on Linux it replaces this process and returns only then).
[[nodiscard]] std::pair<int, base::Error> EncodeWithDebianCjpeg(const CjpegModOptions& options,
                                                                std::string_view tables);

}  // namespace tools
