#pragma once

#include <cstdio>

#include "img/thumbnail_builder.h"
#include "util/error.h"

namespace img {

// Each decodes the image in `file`, read from its start, into `builder`. A damaged or hostile file gives
// a decoding error naming the format ("jpeg: ...", "png: ...", "gif: ..."); nothing is kept on return.
util::Error DecodeJPEG(std::FILE* file, ThumbnailBuilder& builder);
util::Error DecodePNG(std::FILE* file, ThumbnailBuilder& builder);
util::Error DecodeGIF(std::FILE* file, ThumbnailBuilder& builder);

}  // namespace img
