#include "task/cache_folder.h"
#include "task/cache_name.h"
#include "task/image_files.h"
#include "task/private_errors.h"
#include "task/task_image.h"
#include "util/fs.h"

namespace task {

// The untouched file is copied next to the image while the image stays readable, then renamed over it
// under the lock; a copy that fails or is cut short never touches the image, and the backup stays
// recorded for the next attempt.
util::Error TaskImage::putBackupBack(std::unique_lock<std::mutex>& lock, History* history) {
  if (!hasBackup_) return errorNoBackup;
  const std::string backup = backupPath();
  setBusy(true);
  lock.unlock();
  auto [scratch, copyErr] = ScratchCopy::Create(backup, Path);
  lock.lock();
  setBusy(false);
  if (copyErr) return copyErr;
  if (util::Error err = scratch.ReplaceTarget(originalMode_)) return err;
  ++generation_;
  hasBackup_ = false;
  util::Error err = RemoveFile(backup);
  if (history) history->Closed(CacheName(Path), JournalRecord::Kind::Restored);
  if (hasSibling_) {
    // The output that replaced the image under another name; failing to delete it loses nothing.
    (void)RemoveFile(planFor(option_).output);
    hasSibling_ = false;
  }
  return err;
}

util::Error TaskImage::Restore(History* history) {
  std::unique_lock lock(mu_);
  waitUntilIdle(lock);
  if (!compressed()) return errorNotCompressed;
  if (hasBackup_) {
    util::Error err = putBackupBack(lock, history);
    // The copy back failed: the image stays compressed and keeps its backup, so a later call retries.
    if (hasBackup_) return err;
  } else {
    // The output in another folder; the image itself was never touched.
    (void)RemoveFile(planFor(option_).output);
  }
  setState(false, 0);
  return {};
}

util::Error TaskImage::Retire(History* history) {
  std::unique_lock lock(mu_);
  waitUntilIdle(lock);
  retired_ = true;
  util::Error err = putBackupBack(lock, history);
  if (hasThumbnail_) {
    // A thumbnail left behind is rewritten by the next record for this path.
    (void)RemoveFile(thumbnailPath());
    hasThumbnail_ = false;
  }
  return err.Is(errorNoBackup) ? util::Error() : err;
}

// Written whole and made durable before the compression goes on: it is the only copy of the untouched
// image once the compression commits.
util::Error TaskImage::backup() const {
  if (util::Error err = PrepareCache()) return err;
  auto [source, openErr] = util::fs::File::Open(Path);
  if (openErr) return openErr;
  util::fs::File& original = source;
  return util::fs::ReplaceFile(backupPath(), 0600, true,
                               [&original](util::fs::File& copy) { return copy.WriteAllOf(original); });
}

void TaskImage::Resume(const HistoryEntry& entry) {
  std::scoped_lock lock(mu_);
  option_ = std::make_shared<const Option>();
  hasBackup_ = true;
  originalMode_ = static_cast<uint16_t>(entry.originalMode);
  setState(true, entry.compressedSize);
}

}  // namespace task
