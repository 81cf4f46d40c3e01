#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"

// What a folder holds, for a person choosing where to look for images. Safe from any thread.
namespace files {

struct FolderListing {
  std::vector<std::string> Folders;  // names of the subfolders, in byte order; links are not followed
  int64_t Images = 0;                // files directly in the folder that the image walk would register
};

// Lists the folder at path; an error when it cannot be read or is no folder.
[[nodiscard]] std::pair<FolderListing, base::Error> ListFolder(const std::string& path);

}  // namespace files
