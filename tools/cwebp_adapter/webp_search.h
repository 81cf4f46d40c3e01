#pragma once

#include <string>
#include <utility>

#include "base/error.h"
#include "shared/picture_metadata.h"
#include "shared/pixels.h"

namespace tools {

// The pixels and metadata of a PNG or JPEG file as cwebp reads them here: a turned JPEG made upright, as
// the tool folder's cwebp has it, the EXIF's orientation then saying 1.
struct CwebpInput {
  Pixels Picture;
  PictureMetadata Metadata;
};
[[nodiscard]] std::pair<CwebpInput, base::Error> ReadCwebpInput(const std::string& file);

// cwebp -target N: the smallest lossy WebP of the PNG or JPEG at `input` whose score reaches the target,
// written to `output`, with the metadata and the upright turn that cwebp's own run gets here. cwebp's
// quality is searched in memory, the input decoded once. Returns the exit status (SearchAndWrite's).
int SearchWebP(const std::string& input, const std::string& output, int target);

}  // namespace tools
