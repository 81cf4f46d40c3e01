#pragma once

#include <string>
#include <utility>

#include "base/error.h"
#include "score/picture.h"

namespace testing_support {

// The PNG file at path as an 8-bit picture: RGB, or RGBA when the file has alpha (an alpha channel or a
// transparent palette entry); grey and palette files become RGB, 16-bit values 8-bit. A file whose curve
// a gAMA chunk alone declares (no sRGB or iCCP chunk) is taken to be on the 2.2 power curve, as those of
// tests/score/reference/ are, and says so; every other file is taken as sRGB.
[[nodiscard]] std::pair<score::Picture, base::Error> ReadPNGPicture(const std::string& path);

}  // namespace testing_support
