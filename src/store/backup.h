#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "store/cache_folder.h"
#include "store/scratch_copy.h"
#include "base/error.h"

namespace store {

struct StartedBackup;

// A backup written whole whose file and name in the backup folder are being made durable on a thread of
// their own, so that the compression it was taken for goes on meanwhile. Nothing may rely on the backup
// before Wait succeeded, and it is removed only after Wait: a file still open cannot be deleted on every
// system. Waits when it goes or is assigned over. Used by one thread at a time.
class BackupSync {
 public:
  BackupSync() = default;  // nothing to wait for
  BackupSync(BackupSync&&) noexcept = default;
  BackupSync& operator=(BackupSync&& other) noexcept;
  BackupSync(const BackupSync&) = delete;
  BackupSync& operator=(const BackupSync&) = delete;
  ~BackupSync();
  // Waits until the backup is durable; the failure, when it could not be made so, on every call.
  [[nodiscard]] base::Error Wait();

 private:
  friend std::pair<StartedBackup, base::Error> StartBackup(const CacheFolder& cache, const std::string& imagePath,
                                                           platform::File& source);

  std::thread syncing_;
  // Where the thread leaves its outcome: a place of its own, as the BackupSync may move meanwhile.
  std::unique_ptr<base::Error> result_;
};

// A backup whose copy is written, named by its tag (see BackupName), and its sync under way.
struct StartedBackup {
  uint64_t Tag = 0;
  BackupSync Sync;
};

// Copies source, the content of the image file at imagePath, into a new backup file of its own in the
// cache's backup folder, and starts making it durable; a failed copy is removed again. When the sync
// fails, the caller removes the backup. Any thread.
[[nodiscard]] std::pair<StartedBackup, base::Error> StartBackup(const CacheFolder& cache, const std::string& imagePath,
                                                                platform::File& source);

// As StartBackup, but the backup is durable, with its name in the folder, when it returns, and removed
// again on any failure. Returns the backup's tag. Any thread.
[[nodiscard]] std::pair<uint64_t, base::Error> TakeBackup(const CacheFolder& cache, const std::string& imagePath,
                                                          platform::File& source);

// A file in the backup folder.
struct BackupFile {
  std::string Name;
  int64_t Size = 0;
};
// The files in the cache's backup folder, by name.
std::vector<BackupFile> BackupFiles(const CacheFolder& cache);

// A scratch copy of the cache's backup file with that name, made beside target to be placed there: the way an
// untouched image goes back. The backup is read as untrusted input: never through a link, and only
// when it is this user's own.
[[nodiscard]] std::pair<std::optional<ScratchCopy>, base::Error> CopyOfBackup(const CacheFolder& cache,
                                                                              ScratchRecord& record,
                                                                              const std::string& name,
                                                                              const std::string& target);

}  // namespace store
