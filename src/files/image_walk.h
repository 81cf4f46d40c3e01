#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "base/error.h"

namespace files {

// Copies the content of srcPath to dstPath, creating the destination's missing folders (0777) and the
// file (0777) or truncating it. Streams through a buffer; never changes the source.
base::Error CopyFile(const std::string& srcPath, const std::string& dstPath);

// True when the lower-cased extension of name is ".png", ".jpg", ".jpeg" or ".gif".
bool HasImageExtension(std::string_view name);

// Which folders a walk passes by, by name.
using SkipFolder = bool (*)(std::string_view name);

// Walks each root in order, in name order, symbolic links neither followed nor recorded, folders that
// skip names passed by, and records every regular file whose lower-cased extension is ".png", ".jpg",
// ".jpeg" or ".gif". A walk error ends the walk of that root silently. Never fails.
std::map<std::string, platform::FileInfo> GrepImages(const std::vector<std::string>& paths, SkipFolder skip = nullptr);

}  // namespace files
