/*
 * Copies an image's content into a backup, and a backup into a scratch copy beside its target.
 * TakeBackup returns only the tag from which the backup's name was built, while CopyOfBackup wants
 * the full name.
 */
#include "task/backup_file.h"

#include "task/cache_folder.h"
#include "task/cache_name.h"
#include "task/image_files.h"

namespace task {

namespace {

constexpr int kNameAttempts = 16;

}  // namespace

std::pair<uint64_t, util::Error> TakeBackup(const CacheFolder& cache, const std::string& imagePath,
                                            util::fs::File& source) {
  if (util::Error err = cache.Prepare()) return {0, err};
  for (int attempt = 1;; ++attempt) {
    const uint64_t tag = cache.NextBackupTag();
    const std::string path = cache.BackupPath(BackupName(imagePath, tag));
    auto [copy, createErr] = util::fs::File::CreateNew(path, 0600);
    if (createErr) {
      // Each try draws a new tag, and only an occupied name earns another: tries 1 to 15 may go
      // on, the 16th returns its error.
      if (Occupied(path) && attempt < kNameAttempts) continue;
      return {0, createErr};
    }
    // Each step runs only if the one before it succeeded; the content is synced before the folder
    // that names it.
    util::Error err = copy.WriteAllOf(source);
    if (!err) err = copy.Sync();
    if (!err) err = util::fs::SyncDir(cache.BackupDir());
    if (!err) return {tag, {}};
    // Nothing else knows the name yet; a partial copy must not pass for a backup later.
    (void)RemoveFile(path);
    return {0, err};
  }
}

std::pair<std::optional<ScratchCopy>, util::Error> CopyOfBackup(const CacheFolder& cache, const std::string& name,
                                                                const std::string& target) {
  auto [source, openErr] = util::fs::File::OpenPrivate(cache.BackupPath(name));
  if (openErr) return {std::nullopt, openErr};
  auto [copy, err] = ScratchCopy::Create(source, target);
  if (err) return {std::nullopt, err};
  std::pair<std::optional<ScratchCopy>, util::Error> made;
  made.first.emplace(std::move(copy));
  return made;
}

}  // namespace task
