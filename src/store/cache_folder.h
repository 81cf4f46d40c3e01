#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "base/error.h"
#include "base/mutex.h"
#include "store/notify.h"

namespace store {

// A cache folder: its "backup" folder keeps the untouched images of compressions in place, its
// "thumbnail" folder the thumbnails, and beside them lie the lock and the journal. Any thread.
class CacheFolder {
 public:
  // A refusal of the folder is told to notify once (see Prepare).
  explicit CacheFolder(std::string root, Notify notify = {});
  CacheFolder(const CacheFolder&) = delete;
  CacheFolder& operator=(const CacheFolder&) = delete;

  const std::string& Root() const { return root_; }
  const std::string& BackupDir() const { return backupDir_; }
  // The backup file with that name, the thumbnail file with that name.
  std::string BackupPath(const std::string& name) const;
  std::string ThumbnailPath(const std::string& name) const;

  // Makes sure the folders can hold copies of the user's photos: missing ones are created with mode 0700.
  // The root must belong to this user (or be a shared folder of the system's with the sticky bit, as
  // /tmp is) and must not be open to writes by others otherwise; "backup" and "thumbnail" must be real
  // folders of this user's, and are closed to everyone else. Once the folders passed, they are not
  // checked again; a failure is told once and returned to every caller, and nothing is written through
  // a refused folder.
  [[nodiscard]] base::Error Prepare() const;

  // A tag for a new backup, never 0: the tags of one cache follow each other from a random start, so
  // processes seldom pick the same; the creation of the file decides in the end.
  uint64_t NextBackupTag() const;

 private:
  const std::string root_;
  const std::string backupDir_;
  const std::string thumbnailDir_;
  const Notify notify_;
  mutable std::atomic<uint64_t> nextTag_;
  mutable base::Mutex mu_;
  mutable bool prepared_ GUARDED_BY(mu_) = false;
  mutable std::string lastTold_ GUARDED_BY(mu_);
};

}  // namespace store
