#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The names of the per-image files in the cache folder: backups and thumbnails.
namespace store {

// The file name of an image's thumbnail: its path in URL-safe base64 with padding, or, when that would
// exceed a file name's 255 bytes, "sha256." and the hex digest of the path (a dot never occurs in base64,
// so the two kinds cannot collide).
std::string CacheName(std::string_view imagePath);

// The file name of one backup of an image: a name like the thumbnail's, then "." and the backup's tag as
// 16 hex digits, so every compression keeps a backup of its own. Tag 0 gives the plain cache name that
// earlier versions used for their one backup per image.
std::string BackupName(std::string_view imagePath, uint64_t tag);
// True when name is a backup name that BackupName makes for imagePath with some tag; the tag is stored.
bool IsBackupNameOf(std::string_view name, std::string_view imagePath, uint64_t& tag);
// The name with its tag cut off: what backups of one image have in common.
std::string_view BackupStem(std::string_view name);

}  // namespace store
