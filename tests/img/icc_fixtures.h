#pragma once

#include <string>

namespace img_testing {

// ICC profiles written by Little CMS: sRGB, and a wide-gamut RGB space with Adobe RGB (1998)'s primaries,
// D65 white and a 2.2 gamma, as photographers' cameras tag their files.
std::string SRGBProfile();
std::string AdobeRGBProfile();

}  // namespace img_testing
