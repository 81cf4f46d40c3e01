#include "platform/files.h"
#include "task/backup_file.h"
#include "task/cache_name.h"
#include "task/errors.h"
#include "task/image_files.h"
#include "task/task_image.h"

namespace task {

// The untouched file is copied next to the image while the image stays readable, then renamed over it
// under the lock; a copy that fails or is cut short never touches the image, and the backup stays
// recorded for the next attempt. What stands at the image's path is checked last, right before it is
// replaced: a file that zorv did not leave there is never written over.
base::Error TaskImage::PutBackupBack(History* history) {
  if (!hasBackup_) return errorNoBackup;
  const std::string backupName = BackupName(Path, backupTag_);
  const std::optional<HistoryEntry> entry = history ? history->Find(backupName) : std::nullopt;
  // The output was given the image's owner and group; the original takes them back from it.
  FileLook look;
  look.Mode = originalMode_;
  if (auto [output, err] = StampOf(PlanFor(option_).Output); !err) look.Owner = {{output.Uid, output.Gid}};
  SetBusy(true);
  mu_.unlock();
  auto [scratch, copyErr] = CopyOfBackup(workspace_->Cache, backupName, Path);
  if (!copyErr) copyErr = scratch->Finish(look);
  mu_.lock();
  SetBusy(false);
  if (copyErr) return copyErr;
  if (base::Error err = RefuseToReplace(entry)) return err;
  if (base::Error err = scratch->Place(hasSibling_ ? ScratchCopy::Replace::Never : ScratchCopy::Replace::Allowed)) {
    return err;
  }
  ++generation_;
  hasBackup_ = false;
  base::Error err = RemoveFile(workspace_->Cache.BackupPath(backupName));
  if (history) history->Closed(backupName, JournalRecord::Event::Restored);
  // The output that replaced the image under another name, unless someone changed it since; failing to
  // delete it loses nothing.
  if (hasSibling_ && (!entry || OutputStillAsLeft(*entry))) (void)RemoveFile(PlanFor(option_).Output);
  hasSibling_ = false;
  return err;
}

// Lock held. The image's path must hold what the compression left there: the compressed file itself, or
// nothing after a conversion to another format.
base::Error TaskImage::RefuseToReplace(const std::optional<HistoryEntry>& entry) const {
  if (hasSibling_) return Occupied(Path) ? NewerFileAt(Path) : base::Error();
  if (entry && !OutputStillAsLeft(*entry)) return errorChangedSinceCompressed;
  return {};
}

base::Error TaskImage::Restore(History* history) {
  base::MutexLock lock(mu_);
  WaitUntilIdle();
  if (!Compressed()) return errorNotCompressed;
  if (hasBackup_) {
    base::Error err = PutBackupBack(history);
    // Not put back: the image stays compressed and keeps its backup, so a later call retries.
    if (hasBackup_) return err;
  } else {
    // The output in another folder; the image itself was never touched.
    (void)RemoveFile(PlanFor(option_).Output);
  }
  SetState(false, 0);
  return {};
}

base::Error TaskImage::Retire(History* history) {
  base::MutexLock lock(mu_);
  WaitUntilIdle();
  retired_ = true;
  base::Error err = PutBackupBack(history);
  if (hasThumbnail_) {
    // A thumbnail left behind is rewritten by the next record for this path.
    (void)RemoveFile(ThumbnailPath());
    hasThumbnail_ = false;
  }
  return err.Is(errorNoBackup) ? base::Error() : err;
}

// Written whole before the tools start, and made durable while they run: it is the only copy of the
// untouched image once the compression commits.
std::pair<StartedBackup, base::Error> TaskImage::Backup() const {
  auto [source, openErr] = platform::File::Open(Path);
  if (openErr) return {StartedBackup(), openErr};
  return StartBackup(workspace_->Cache, Path, source);
}

void TaskImage::Resume(const HistoryEntry& entry) {
  uint64_t tag = 0;
  if (!IsBackupNameOf(entry.Backup, Path, tag)) return;
  base::MutexLock lock(mu_);
  option_ = std::make_shared<const Option>();
  hasBackup_ = true;
  backupTag_ = tag;
  originalMode_ = static_cast<uint16_t>(entry.OriginalMode);
  SetState(true, entry.CompressedSize);
}

}  // namespace task
