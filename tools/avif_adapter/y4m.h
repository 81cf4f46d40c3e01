#pragma once

#include <string>

#include <avif/avif.h>

namespace tools {

// An 8-bit 4:2:0 or 4:4:4 image (with its alpha plane, in 4:4:4) as a one-frame YUV4MPEG2 stream of
// full-range samples, the form in which avifenc takes YUV planes as they are.
std::string Y4MOf(const avifImage& image);

}  // namespace tools
