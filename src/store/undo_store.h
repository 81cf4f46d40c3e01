#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "store/backup.h"
#include "store/cache_folder.h"
#include "store/cache_lock.h"
#include "store/journal.h"
#include "store/journal_entry.h"
#include "store/notify.h"
#include "store/pending_restore.h"
#include "store/replacement.h"
#include "store/scratch_record.h"

namespace store {

// The undo of compressions, kept in one cache folder: its lock, the journal, the backups and the scratch
// files. Everything that overwrites, renames over or deletes a user's file goes through here: a
// replacement (a compression's output put in place), a restore of a journal entry, forgetting one, and
// the removal of scratch files a killed process left. Any thread.
class UndoStore {
 public:
  // The store of the cache folder cacheDir, which it tells notify what it does beside the calls' results.
  UndoStore(std::string cacheDir, Notify notify);
  UndoStore(const UndoStore&) = delete;
  UndoStore& operator=(const UndoStore&) = delete;

  const CacheFolder& Cache() const { return cache_; }

  // Takes the cache folder for this process (CacheLock), removes the scratch folders a killed process left
  // (ScratchRecord) and reads the journal. Once, at start-up. A cache folder refused as unsafe, or a
  // journal that cannot be used, is told, and compressions in place are then refused; the error returned
  // is the lock's, and the process must not go on with it.
  [[nodiscard]] base::Error Open();
  // Says who holds the cache folder, for a zorv that its lock refuses (see CacheLock::SayHolder).
  [[nodiscard]] base::Error SayHolder(std::string_view who) { return lock_.SayHolder(who); }
  bool JournalUsable() const { return journal_.Usable(); }
  std::vector<JournalEntry> Entries() const { return journal_.Entries(); }
  std::optional<JournalEntry> Find(const std::string& backup) const { return journal_.Find(backup); }
  std::vector<BackupFile> Backups() const { return BackupFiles(cache_); }

  // Starts a compression's files as plan says (see Replacement): the image as it is now, for the check at
  // commit; in place, a usable journal, a sibling output that is zorv's own or nothing, and the backup.
  [[nodiscard]] std::pair<std::optional<Replacement>, base::Error> BeginReplacement(ReplacementPlan plan);
  // Starts undoing the compression the entry describes: the backup is copied next to the image and given
  // the image's mode, and its owner and group from the output. The backup is read as untrusted input.
  [[nodiscard]] std::pair<std::optional<PendingRestore>, base::Error> PrepareRestore(JournalEntry entry);
  // The whole restore of an entry: prepared, placed and finished.
  [[nodiscard]] base::Error Restore(JournalEntry entry, bool force);
  // Drops the journal's entry of backup and deletes the backup; a backup without an entry is deleted
  // alone. ErrorNoSuchEntry for a name the backup folder cannot hold.
  [[nodiscard]] base::Error Forget(const std::string& backup);

 private:
  friend class Replacement;
  friend class PendingRestore;
  void Tell(Severity severity, const std::string& message) const;

  const Notify notify_;
  CacheFolder cache_;
  CacheLock lock_;
  Journal journal_;
  ScratchRecord scratch_;
};

}  // namespace store
