#pragma once

#include <string_view>

#include "img/image_builder.h"
#include "base/error.h"

namespace img {

// DecodePNG for a PNG held in memory: an animated PNG's frame made into an image of its own.
base::Error DecodePNGBytes(std::string_view bytes, ImageBuilder& builder);

}  // namespace img
