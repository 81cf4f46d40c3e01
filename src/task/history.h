#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "task/history_entry.h"
#include "util/error.h"
#include "util/fs.h"

namespace task {

// The compressions in place whose undo outlives the process: read from the journal in the cache folder
// when the history is opened, and kept up to date as compressions commit and are undone. One process at
// a time holds a cache folder, through its lock file. Any thread; its lock is innermost: nothing called
// under it takes another lock.
class History {
 public:
  // Takes the cache folder for this process (ErrorCacheInUse when another holds it) and reads its journal. Damaged lines and entries whose
  // backup is gone are skipped with a log line each; a journal holding many times more lines than live
  // entries is rewritten with the live ones only. Until it succeeded the history records nothing, and
  // compressions go on without it.
  [[nodiscard]] util::Error Open(const std::string& cacheDir);

  // Journals a compression committed in place, at the present time; written and synced when it returns.
  [[nodiscard]] util::Error Compressed(HistoryEntry entry);
  // Journals that an entry ended: its backup was put back (Restored) or dropped (Forgotten). A failure
  // to journal is only logged: the entry then shows again after a restart, and a restore of it is
  // refused, as its file is no longer the one the compression left.
  void Closed(const std::string& backup, JournalRecord::Kind how);

  std::vector<HistoryEntry> Entries() const;
  std::optional<HistoryEntry> Find(const std::string& backup) const;

 private:
  util::Error append(const JournalRecord& record);
  void compactIfLarge();
  void compact();

  mutable std::mutex mu_;
  // Guarded by mu_.
  bool open_ = false;
  util::fs::File lock_;
  util::fs::File journal_;
  std::string journalPath_;
  std::map<std::string, HistoryEntry> entries_;  // the live ones, by backup name
  std::size_t lines_ = 0;                        // in the journal file
};

}  // namespace task
