#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/files.h"
#include "task/cache_folder.h"
#include "task/image_files.h"
#include "util/error.h"

namespace task {

// Copies source, the content of the image file at imagePath, into a new backup file of its own in the
// cache's backup folder: written whole and made durable, with its name in the folder, before it returns, and
// removed again on any failure. Returns the backup's tag (see BackupName). Any thread.
[[nodiscard]] std::pair<uint64_t, util::Error> TakeBackup(const CacheFolder& cache, const std::string& imagePath,
                                                          util::fs::File& source);

// A scratch copy of the cache's backup file with that name, made next to target to be placed there: the way an
// untouched image goes back. The backup is read as untrusted input: never through a link, and only
// when it is this user's own.
[[nodiscard]] std::pair<std::optional<ScratchCopy>, util::Error> CopyOfBackup(const CacheFolder& cache,
                                                                              const std::string& name,
                                                                              const std::string& target);

}  // namespace task
