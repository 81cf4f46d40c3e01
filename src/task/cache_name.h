#pragma once

#include <string>
#include <string_view>

// Where the task package keeps its per-image files under the configured cache folder.
namespace task {

// The file name of an image's backup and thumbnail: its path in URL-safe base64 with padding, or, when
// that would exceed a file name's 255 bytes, "sha256." and the hex digest of the path (a dot never occurs
// in base64, so the two kinds cannot collide).
std::string CacheName(std::string_view imagePath);

// The cache's folders, read from the configuration at each call.
std::string BackupDir();
std::string ThumbnailDir();

}  // namespace task
