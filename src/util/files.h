#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace util {

// What the directory walk saw of one file.
struct FileInfo {
  std::string Name;
  int64_t Size = 0;
  int64_t ModTimeNs = 0;
  uint32_t Mode = 0;
};

// Copies the content of srcPath to dstPath, creating the destination's missing folders (0777) and the
// file (0777) or truncating it. Streams through a buffer; never changes the source.
Error CopyFile(const std::string& srcPath, const std::string& dstPath);

// True when the lower-cased extension of name is ".png", ".jpg", ".jpeg" or ".gif".
bool HasImageExtension(std::string_view name);

// Walks each root in order, in name order, symbolic links neither followed nor recorded, and records
// every regular file whose lower-cased extension is ".png", ".jpg", ".jpeg" or ".gif". A walk error ends
// the walk of that root silently. Never fails.
std::map<std::string, FileInfo> GrepImages(const std::vector<std::string>& paths);

}  // namespace util
