#pragma once

#include <string>

namespace tools {

// cwebp -target N: the smallest lossy WebP of the PNG or JPEG at `input` whose score reaches the target,
// written to `output`, with the metadata and the upright turn that cwebp's own run gets here. cwebp's
// quality is searched in memory, the input decoded once. Returns the exit status (SearchAndWrite's).
int SearchWebP(const std::string& input, const std::string& output, int target);

}  // namespace tools
