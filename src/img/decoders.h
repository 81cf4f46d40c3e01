#pragma once

#include <cstdio>

#include "img/thumbnail_builder.h"
#include "base/error.h"

namespace img {

// Each decodes the image in `file`, read from its start, into `builder`. A damaged or hostile file gives
// a decoding error naming the format ("jpeg: ...", "png: ...", "gif: ..."); nothing is kept on return.
base::Error DecodeJPEG(std::FILE* file, ThumbnailBuilder& builder);
base::Error DecodePNG(std::FILE* file, ThumbnailBuilder& builder);
base::Error DecodeGIF(std::FILE* file, ThumbnailBuilder& builder);

}  // namespace img
