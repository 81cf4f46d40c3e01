#include "task/cache_name.h"
#include "task/image_files.h"
#include "task/private_errors.h"
#include "task/task_image.h"
#include "util/files.h"
#include "util/fs.h"

namespace task {

// The untouched file is copied next to the image while the image stays readable, then renamed over it
// under the lock; a copy that fails or is cut short never touches the image, and the backup stays
// recorded for the next attempt.
util::Error TaskImage::putBackupBack(std::unique_lock<std::mutex>& lock) {
  if (!hasBackup_) return errorNoBackup;
  const std::string backup = backupPath();
  setBusy(true);
  lock.unlock();
  auto [scratch, copyErr] = ScratchCopy::Create(backup, Path);
  lock.lock();
  setBusy(false);
  if (copyErr) return copyErr;
  if (util::Error err = scratch.ReplaceTarget()) return err;
  ++generation_;
  hasBackup_ = false;
  util::Error err = RemoveFile(backup);
  if (hasSibling_) {
    // The output that replaced the image under another name; failing to delete it loses nothing.
    (void)RemoveFile(planFor(option_).output);
    hasSibling_ = false;
  }
  return err;
}

util::Error TaskImage::Restore() {
  std::unique_lock lock(mu_);
  waitUntilIdle(lock);
  if (!compressed()) return errorNotCompressed;
  if (hasBackup_) {
    util::Error err = putBackupBack(lock);
    // The copy back failed: the image stays compressed and keeps its backup, so a later call retries.
    if (hasBackup_) return err;
  } else {
    // The output in another folder; the image itself was never touched.
    (void)RemoveFile(planFor(option_).output);
  }
  setState(false, 0);
  return {};
}

util::Error TaskImage::Retire() {
  std::unique_lock lock(mu_);
  waitUntilIdle(lock);
  retired_ = true;
  util::Error err = putBackupBack(lock);
  if (hasThumbnail_) {
    // A thumbnail left behind is rewritten by the next record for this path.
    (void)RemoveFile(thumbnailPath());
    hasThumbnail_ = false;
  }
  return err.Is(errorNoBackup) ? util::Error() : err;
}

util::Error TaskImage::backup() const {
  const std::string dir = BackupDir();
  if (util::Error err = util::fs::MkdirAll(dir, 0777)) return err;
  return util::CopyFile(Path, backupPath());
}

}  // namespace task
