#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/mutex.h"
#include "platform/files.h"
#include "store/cache_folder.h"
#include "store/journal_entry.h"
#include "store/notify.h"

namespace store {

// The compressions whose undo outlives the process: read from the journal file of a cache
// folder that this process holds (CacheLock), and kept up to date as compressions commit and are
// undone. Everything read back is checked before use. Any thread; its lock is innermost: nothing called
// under it takes another lock.
class Journal {
 public:
  // Reads the journal of cache. Damaged lines, records naming files that zorv never makes, and entries
  // whose backup is gone are skipped, each told to notify; a journal holding many times more lines than
  // live entries is rewritten with the live ones only. Until it succeeded the journal is not Usable.
  [[nodiscard]] base::Error Open(const CacheFolder& cache, Notify notify);
  // True while compressions can be journaled: without a journal, a compression in place would have no
  // undo after a restart, so none is made.
  bool Usable() const;
  // True when Open read every whole line as a sound record: only then does a backup that no live entry
  // names belong to a compression that never committed (a backup is synced before its record is written,
  // and the image is replaced only after that).
  bool ReadWhole() const;

  // Journals a committed compression, at the present time; written and synced when it returns. An entry
  // for the same key (an output elsewhere written again) takes the place of the one before. A failed
  // write is cut off again, so the journal never keeps half a line.
  [[nodiscard]] base::Error RecordCompressed(JournalEntry entry);
  // Journals that the entry of key (KeyOf) ended: its backup was put back or its output deleted
  // (Restored), or its backup dropped (Forgotten). A failure to journal is only told: the entry then shows
  // again after a restart, and a restore of it is refused, as its file is no longer the one the
  // compression left.
  void RecordClosed(const std::string& key, JournalRecord::Event how);

  // The live entries, in place and elsewhere.
  std::vector<JournalEntry> Entries() const;
  std::optional<JournalEntry> Find(const std::string& key) const;
  // The live entry whose output is the file at outputPath, still as its compression left it.
  std::optional<JournalEntry> LeftAt(const std::string& outputPath) const;

 private:
  base::Error Append(const JournalRecord& record) REQUIRES(mu_);
  void CompactIfLarge() REQUIRES(mu_);
  void Compact() REQUIRES(mu_);
  void Tell(Severity severity, const std::string& message) const;

  mutable base::Mutex mu_;
  Notify notify_;  // set by Open, before any other call
  bool open_ GUARDED_BY(mu_) = false;
  bool readWhole_ GUARDED_BY(mu_) = false;
  platform::File file_ GUARDED_BY(mu_);
  std::string path_ GUARDED_BY(mu_);
  std::map<std::string, JournalEntry> entries_ GUARDED_BY(mu_);  // the live ones, by key
  std::size_t lines_ GUARDED_BY(mu_) = 0;                        // in the journal file
  int64_t size_ GUARDED_BY(mu_) = 0;                             // of the journal file: where its last whole line ends
};

// The live entries of the cache folder's journal as Journal::Open finds them, read without taking the
// folder and without writing anything, for a look at what a run would find; none when there is no
// journal of this user's.
std::vector<JournalEntry> PeekJournal(const CacheFolder& cache);

}  // namespace store
