#pragma once

#include <string_view>
#include <utility>

#include "base/error.h"
#include "shared/picture_metadata.h"
#include "shared/pixels.h"

namespace tools {

// A GIF of one frame decoded to RGBA on its logical screen (transparent where the frame does not cover it,
// and where its transparent colour is), with its XMP packet and ICC profile (application extensions
// "XMP DataXMP" and "ICCRGBG1012"). A GIF with a second frame is refused: an animation is no still picture.
struct StillGIF {
  Pixels Picture;
  PictureMetadata Metadata;
};
[[nodiscard]] std::pair<StillGIF, base::Error> ReadStillGIF(std::string_view gif);

}  // namespace tools
