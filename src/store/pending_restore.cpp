#include "store/pending_restore.h"

#include "base/format.h"
#include "store/backup.h"
#include "store/cache_name.h"
#include "store/errors.h"
#include "store/undo_store.h"

namespace store {

// What stands where the image goes is judged here, right before it is replaced.
base::Error PendingRestore::Place(bool force) {
  outputAsLeft_ = OutputStillAsLeft(entry_);
  if (!copy_) {
    const bool usersNow = !outputAsLeft_ && platform::Occupied(entry_.OutputPath);
    return usersNow && !force ? ChangedSinceWritten(entry_.OutputPath) : base::Error();
  }
  const bool occupied = platform::Occupied(entry_.ImagePath);
  if (!force) {
    if (Converted() && occupied) return NewerFileAt(entry_.ImagePath);
    if (!Converted() && !outputAsLeft_) return ErrorChangedSinceCompressed;
  }
  const bool keep = occupied && (Converted() || !outputAsLeft_);
  if (keep) {
    if (base::Error err = KeepBeforeReplacing()) return err;
  }
  return copy_->Place(keep || !Converted() ? ScratchCopy::Replace::Allowed : ScratchCopy::Replace::Never);
}

// The file standing at the image's path becomes a backup with an entry of its own, whose output is the
// file that is about to be placed there.
base::Error PendingRestore::KeepBeforeReplacing() {
  const std::string& path = entry_.ImagePath;
  auto [kept, stampErr] = platform::StampOf(path);
  if (stampErr) return stampErr;
  auto [source, openErr] = platform::File::Open(path);
  if (openErr) return openErr;
  auto [tag, backupErr] = TakeBackup(store_->Cache(), path, source);
  if (backupErr) return backupErr;
  const std::string backup = BackupName(path, tag);
  auto [left, leftErr] = platform::StampOf(copy_->Path());
  base::Error err = leftErr ? leftErr : store_->journal_.RecordCompressed(MakeEntry(backup, path, path, kept, left));
  if (err) (void)platform::RemoveFile(store_->Cache().BackupPath(backup));
  return err;
}

void PendingRestore::Finish() {
  // An output that is as zorv wrote it goes (failing to delete it loses nothing); one changed since is
  // the user's and stays.
  if ((!copy_ || Converted()) && outputAsLeft_) (void)platform::RemoveFile(entry_.OutputPath);
  if (!copy_) {
    store_->journal_.RecordClosed(KeyOf(entry_), JournalRecord::Event::Restored);
    return;
  }
  if (base::Error err = platform::RemoveFile(store_->Cache().BackupPath(entry_.Backup))) {
    store_->Tell(Severity::Warning, base::Format("[history] !!! %v", err));
  }
  store_->journal_.RecordClosed(entry_.Backup, JournalRecord::Event::Restored);
}

}  // namespace store
