#pragma once

#include <string_view>
#include <utility>

#include "base/error.h"
#include "score/picture.h"

namespace testing_support {

// The pixels of the PNG file's bytes, 8 bits a value, as RGBA when alpha (else RGB), by the build's PNG
// decoder: libpng on Linux (png_pixels_posix.cpp), the Windows Imaging Component on Windows
// (png_pixels_win.cpp). A 2.2 power curve that the file declares is left as it is.
[[nodiscard]] std::pair<score::Picture, base::Error> DecodePNGPixels(std::string_view file, bool alpha);

}  // namespace testing_support
