#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "base/mutex.h"
#include "platform/files.h"
#include "store/cache_folder.h"

namespace store {

// One process at a time holds a cache folder, through its lock file, from Take until the object goes:
// two processes on one cache would destroy each other's backups. Any thread.
class CacheLock {
 public:
  // Takes the cache folder for this process: ErrorCacheInUse when another process holds it, the file
  // system's error when the lock file cannot be had (a link, another user's file). The process must not
  // use the cache folder when it fails.
  [[nodiscard]] base::Error Take(const CacheFolder& cache);
  // Writes who holds the cache folder into its lock file (a text of a few words), for a zorv that the lock
  // refuses to name (see CacheHolder). Once, after Take, which clears what an earlier holder wrote.
  [[nodiscard]] base::Error SayHolder(std::string_view who);

 private:
  base::Mutex mu_;
  platform::File file_ GUARDED_BY(mu_);
};

// What the process holding the cache folder said of itself (CacheLock::SayHolder); "" when nothing.
std::string CacheHolder(const CacheFolder& cache);

}  // namespace store
