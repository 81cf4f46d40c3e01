#pragma once

#include <optional>

#include "cjpeg_mod/source_picture.h"
#include "score/picture.h"

namespace tools {

// A sample of a big picture for previewing encodes cheaply: tiles of 128 pixels square, one in three
// of every third row of them, laid side by side: a ninth of the picture, spread evenly over it. Tiles keep whole MCUs
// of every sampling, so their blocks are those of the picture. A picture that is not big is its own preview (nullopt).
// The preview has no markers.
std::optional<SourcePicture> PreviewOf(const SourcePicture& picture);

// The picture's pixels as a JPEG decoder shows them, without colour management: YCbCr turned into RGB,
// grey into RGB, CMYK into RGB by its inks (inverted when Adobe's). For scoring previews.
score::Picture RGBOf(const SourcePicture& picture);

}  // namespace tools
