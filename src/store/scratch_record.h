#pragma once

#include <cstddef>
#include <string>

#include "base/error.h"
#include "base/mutex.h"
#include "platform/files.h"
#include "store/cache_folder.h"
#include "store/notify.h"

namespace store {

// The scratch folders of this process, each named in the file "scratch" of the cache folder before it is
// made and struck off once it is gone, so that everything a compression or a restore wrote beside the
// user's files (its tools' own temporary files too) can be removed however the process ended: the next
// start removes what is left recorded, and nothing else. Any thread; its lock is innermost.
class ScratchRecord {
 public:
  // Opens the record of cache, which this process holds: every folder it names that was never struck off
  // (a process killed meanwhile) is removed with all it holds, told to notify, and the record starts
  // empty. Without a record (a cache folder refused as unsafe), scratch folders are still removed by
  // their owners, only those of a killed process are not.
  [[nodiscard]] base::Error Open(const CacheFolder& cache, const Notify& notify);
  // Names path before it is made; the error when the record could not be written.
  [[nodiscard]] base::Error Add(const std::string& path);
  // Strikes path off once it is gone; when nothing is left recorded, the file is emptied.
  void Remove(const std::string& path);

 private:
  [[nodiscard]] base::Error Append(char mark, const std::string& path) REQUIRES(mu_);

  base::Mutex mu_;
  platform::File file_ GUARDED_BY(mu_);
  bool open_ GUARDED_BY(mu_) = false;
  std::size_t live_ GUARDED_BY(mu_) = 0;
};

// True for the name of a scratch folder, which a walk for images passes by.
bool IsScratchFolderName(std::string_view name);

}  // namespace store
