#pragma once

#include <cstdio>

#include <jpeglib.h>

#include "cjpeg_mod/options.h"
#include "cjpeg_mod/string_destination.h"
#include "shared/jpeg_reader.h"

namespace tools {

// One libjpeg compress object that writes into memory. Used by one thread at a time; its libjpeg calls run
// under a setjmp on the JPEGErrors that cinfo.err points at, `errors` at first.
class JPEGEncoder {
 public:
  explicit JPEGEncoder(JPEGErrors& errors);
  ~JPEGEncoder();
  JPEGEncoder(const JPEGEncoder&) = delete;
  JPEGEncoder& operator=(const JPEGEncoder&) = delete;

  jpeg_compress_struct Cinfo = {};
  StringDestination Destination;
};

// Sets `out` up for the picture that `in` decodes to, given as `pixels` (YCbCr, grey or CMYK), as cjpeg
// -progressive would with these settings: the quality scales libjpeg's tables and then the given ones (at
// 100 % without a quality), components past the given sampling factors get 1x1. The JFIF header keeps the
// input's density, and CMYK is marked as Adobe's (inverted) only when the input was.
void ConfigureEncoder(const jpeg_decompress_struct& in, J_COLOR_SPACE pixels, const EncodeSettings& settings,
                      jpeg_compress_struct& out);

}  // namespace tools
