#pragma once

#include <optional>

#include "base/error.h"
#include "store/journal_entry.h"
#include "store/scratch_copy.h"

namespace store {

class UndoStore;

// The undo of one committed compression, in three steps so that the caller can hold its own lock around
// the one that moves the untouched image (Place), and not around the copy: UndoStore::PrepareRestore
// copies the backup next to the image, Place judges what stands where it goes and renames it there,
// Finish drops what the compression left. A restore never replaces a file that zorv did not leave there
// unless forced, and a forced one first keeps that file as a backup with an entry of its own. Used by one
// thread at a time; a restore that goes unplaced removes its copy.
class PendingRestore {
 public:
  PendingRestore(PendingRestore&&) noexcept = default;
  PendingRestore& operator=(PendingRestore&&) = delete;
  PendingRestore(const PendingRestore&) = delete;
  PendingRestore& operator=(const PendingRestore&) = delete;
  ~PendingRestore() = default;

  // Puts the untouched image back: refused with NewerFileAt where a converted image stood and a file stands
  // now, or ErrorChangedSinceCompressed where the output that goes is no longer the one the compression
  // left; with force such a file is kept as a backup first. An output in another folder has nothing to put
  // back, and is refused with ChangedSinceWritten when it is no longer as zorv wrote it; with force it
  // then stays, the user's.
  [[nodiscard]] base::Error Place(bool force);
  // After Place: deletes the output in another folder, or the sibling a conversion left, while it is
  // still as it was left (failing to loses nothing), drops the backup and journals the entry's end.
  void Finish();

 private:
  friend class UndoStore;
  PendingRestore(UndoStore& store, JournalEntry entry) : store_(&store), entry_(std::move(entry)) {}
  bool Converted() const { return entry_.OutputPath != entry_.ImagePath; }
  [[nodiscard]] base::Error KeepBeforeReplacing();

  UndoStore* store_;
  JournalEntry entry_;
  std::optional<ScratchCopy> copy_;  // of the backup, next to the image; none for an output elsewhere
  bool outputAsLeft_ = false;        // judged by Place
};

}  // namespace store
