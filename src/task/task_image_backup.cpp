#include "task/cache_name.h"
#include "task/image_files.h"
#include "task/private_errors.h"
#include "task/task_image.h"
#include "util/files.h"
#include "util/fs.h"
#include "util/path.h"

namespace task {

util::Error TaskImage::backup() {
  const std::string dir = BackupDir();
  if (util::Error err = util::fs::MkdirAll(dir, 0777)) return err;
  const std::string file = util::path::SlashJoin({dir, CacheName(Path)});
  if (util::Error err = util::CopyFile(Path, file)) return err;
  backupPath = file;
  return {};
}

util::Error TaskImage::unbackup() {
  if (backupPath.empty()) return errorNoBackup;
  // Through a copy renamed into place: a copy that fails or is cut short never touches the image, and
  // the backup stays recorded for the next attempt.
  auto [scratch, err] = ScratchCopy::Create(backupPath, Path);
  if (err) return err;
  if (util::Error replaceErr = scratch.ReplaceTarget()) return replaceErr;
  return dropBackup();
}

util::Error TaskImage::dropBackup() {
  if (backupPath.empty()) return errorNoBackup;
  util::Error err = RemoveFile(backupPath);
  backupPath.clear();
  if (isReplacingWithDifferentFormat()) RemoveFile(OutputPath());
  return err;
}

util::Error TaskImage::Restore() {
  std::scoped_lock lock(mu);
  if (!isCompressed) return errorNotCompressed;
  if (isReplacing()) {
    util::Error err = unbackup();
    // The copy back failed: the image stays compressed and keeps its backup, so a later call retries.
    if (!backupPath.empty()) return err;
  } else {
    RemoveFile(CompressedImagePath());
  }
  setCompressed(false, 0);
  return {};
}

}  // namespace task
