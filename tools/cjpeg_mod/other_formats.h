#pragma once

#include <string_view>

#include "cjpeg_mod/options.h"
#include "base/error.h"

namespace tools {

// Hands an input that is not a JPEG (GIF, BMP, PPM, Targa) to Debian's cjpeg, which reads those formats
// itself, with the same settings and the table text `tables` given as a file in memory. Returns only when
// cjpeg could not be started.
[[nodiscard]] base::Error EncodeWithDebianCjpeg(const CjpegModOptions& options, std::string_view tables);

}  // namespace tools
