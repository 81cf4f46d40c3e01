#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "task/cache_folder.h"
#include "task/history_entry.h"
#include "base/error.h"
#include "base/mutex.h"

namespace task {

// The compressions in place whose undo outlives the process: read from the journal in the cache folder
// when the history is opened, and kept up to date as compressions commit and are undone. One process at
// a time holds a cache folder, through its lock file, from Lock until the history goes. Everything read
// from the cache folder is checked before use. Any thread; its lock is innermost: nothing called under
// it takes another lock.
class History {
 public:
  // Takes the cache folder for this process and keeps it until the history goes: ErrorCacheInUse when
  // another process holds it, the file system's error when the lock file cannot be had (a link, another
  // user's file). The process must not use the cache folder when it fails.
  [[nodiscard]] base::Error Lock(const CacheFolder& cache);
  // Writes who holds the cache folder into its lock file (a text of a few words), for a zorv that the lock
  // refuses to name (see CacheHolder). Once, after Lock, which clears what an earlier holder wrote.
  [[nodiscard]] base::Error SayHolder(std::string_view who);
  // Reads the journal of the locked cache folder. Damaged lines, records naming files that zorv never
  // makes, and entries whose backup is gone are skipped with a log line each; a journal holding many
  // times more lines than live entries is rewritten with the live ones only. Until it succeeded the
  // history is not Usable.
  [[nodiscard]] base::Error Open();
  // True while compressions can be journaled: without a journal, a compression in place would have no
  // undo after a restart, so none is made.
  bool Usable() const;

  // Journals a compression committed in place, at the present time; written and synced when it returns.
  // A failed write is cut off again, so the journal never keeps half a line.
  [[nodiscard]] base::Error Compressed(HistoryEntry entry);
  // Journals that an entry ended: its backup was put back (Restored) or dropped (Forgotten). A failure
  // to journal is only logged: the entry then shows again after a restart, and a restore of it is
  // refused, as its file is no longer the one the compression left.
  void Closed(const std::string& backup, JournalRecord::Event how);

  std::vector<HistoryEntry> Entries() const;
  std::optional<HistoryEntry> Find(const std::string& backup) const;
  // The live entry whose output is the file at outputPath, still as its compression left it.
  std::optional<HistoryEntry> LeftAt(const std::string& outputPath) const;

 private:
  base::Error Append(const JournalRecord& record) REQUIRES(mu_);
  void CompactIfLarge() REQUIRES(mu_);
  void Compact() REQUIRES(mu_);

  mutable base::Mutex mu_;
  bool open_ GUARDED_BY(mu_) = false;
  platform::File lock_ GUARDED_BY(mu_);
  platform::File journal_ GUARDED_BY(mu_);
  std::string journalPath_ GUARDED_BY(mu_);
  std::string backupDir_ GUARDED_BY(mu_);
  std::map<std::string, HistoryEntry> entries_ GUARDED_BY(mu_);  // the live ones, by backup name
  std::size_t lines_ GUARDED_BY(mu_) = 0;                        // in the journal file
  int64_t size_ GUARDED_BY(mu_) = 0;                             // of the journal file: where its last whole line ends
};

// What the process holding the cache folder said of itself (History::SayHolder); "" when nothing.
std::string CacheHolder(const CacheFolder& cache);

// The live entries of the cache folder's journal as History::Open finds them, read without taking the
// folder and without writing anything, for a look at what a run would find; none when there is no
// journal of this user's.
std::vector<HistoryEntry> PeekEntries(const CacheFolder& cache);

// True while the file at the entry's output is the one its compression left (same size and modification
// time).
bool OutputStillAsLeft(const HistoryEntry& entry);

// True when the entry names only what zorv makes: an absolute, clean image path, an output that is the
// image itself or its WebP sibling, and a backup name made for that image.
bool IsSoundEntry(const HistoryEntry& entry);

}  // namespace task
