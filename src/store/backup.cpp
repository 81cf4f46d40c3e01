/*
 * Copies an image into the cache's backup folder under a freshly tagged name, then flushes it to
 * disk on a separate thread. StartBackup returns once the bytes are written; the BackupSync it
 * hands out owns that thread and its result, and only a Wait without error means the flush
 * succeeded. TakeBackup does both steps in one call. The remaining functions list the backups and
 * make a scratch copy of one.
 */
#include "store/backup.h"

#include <algorithm>
#include <thread>

#include "store/cache_folder.h"
#include "store/cache_name.h"
#include "store/scratch_copy.h"

namespace store {

namespace {

constexpr int kNameAttempts = 16;

}  // namespace

BackupSync& BackupSync::operator=(BackupSync&& other) noexcept {
  // The sync under way is waited for: nobody would be left to.
  (void)Wait();
  // Assigning over a joinable std::thread would terminate the program, so the join has to come
  // first.
  syncing_ = std::move(other.syncing_);
  result_ = std::move(other.result_);
  return *this;
}

BackupSync::~BackupSync() { (void)Wait(); }

// The result is read only after the join, as the thread writes it. Further calls skip the join and
// return the same result; an object that was moved from holds none and reports no error.
base::Error BackupSync::Wait() {
  if (syncing_.joinable()) syncing_.join();
  return result_ ? *result_ : base::Error();
}

std::pair<StartedBackup, base::Error> StartBackup(const CacheFolder& cache, const std::string& imagePath,
                                                  platform::File& source) {
  if (base::Error err = cache.Prepare()) return {StartedBackup(), err};
  for (int attempt = 1;; ++attempt) {
    const uint64_t tag = cache.NextBackupTag();
    const std::string path = cache.BackupPath(BackupName(imagePath, tag));
    auto [copy, createErr] = platform::File::CreateNew(path, 0600);
    if (createErr) {
      // A name already taken gets a new tag; any other failure, or a collision on the sixteenth
      // attempt, is returned.
      if (platform::Occupied(path) && attempt < kNameAttempts) continue;
      return {StartedBackup(), createErr};
    }
    if (base::Error err = copy.WriteAllOf(source)) {
      // Nothing else knows the name yet; a partial copy must not pass for a backup later.
      (void)platform::RemoveFile(path);
      return {StartedBackup(), err};
    }
    StartedBackup started;
    started.Tag = tag;
    // Kept on the heap so that the thread's pointer to it stays valid when started is moved to the
    // caller.
    started.Sync.result_ = std::make_unique<base::Error>();
    // Closed before the thread ends, as whoever waits for it may remove the backup at once.
    started.Sync.syncing_ = std::thread(
        [result = started.Sync.result_.get(), file = std::move(copy), folder = cache.BackupDir()]() mutable {
          // The file's contents go first, then the folder that holds its name; the first failure
          // is what Wait reports.
          base::Error err = file.Sync();
          if (!err) err = platform::SyncDir(folder);
          file = platform::File();
          *result = std::move(err);
        });
    return {std::move(started), base::Error()};
  }
}

std::pair<uint64_t, base::Error> TakeBackup(const CacheFolder& cache, const std::string& imagePath,
                                            platform::File& source) {
  auto [started, err] = StartBackup(cache, imagePath, source);
  if (err) return {0, err};
  if (base::Error syncErr = started.Sync.Wait()) {
    (void)platform::RemoveFile(cache.BackupPath(BackupName(imagePath, started.Tag)));
    return {0, syncErr};
  }
  return {started.Tag, {}};
}

std::vector<BackupFile> BackupFiles(const CacheFolder& cache) {
  auto [entries, err] =
      platform::ReadDir(cache.BackupDir(), [](std::string_view, platform::EntryKind) { return true; });
  std::vector<BackupFile> files;
  for (const platform::DirEntry& entry : entries) {
    // Entries whose status could not be read are left out, as their size is unknown.
    if (entry.StatusError || entry.Status.IsDir) continue;
    files.push_back({entry.Name, entry.Status.Info.Size});
  }
  std::sort(files.begin(), files.end(), [](const BackupFile& a, const BackupFile& b) { return a.Name < b.Name; });
  return files;
}

std::pair<std::optional<ScratchCopy>, base::Error> CopyOfBackup(const CacheFolder& cache, ScratchRecord& record,
                                                                const std::string& name, const std::string& target) {
  auto [source, openErr] = platform::File::OpenPrivate(cache.BackupPath(name));
  if (openErr) return {std::nullopt, openErr};
  auto [copy, err] = ScratchCopy::Create(record, source, target);
  if (err) return {std::nullopt, err};
  // The error stays default, meaning none, and the copy is moved into the optional.
  std::pair<std::optional<ScratchCopy>, base::Error> made;
  made.first.emplace(std::move(copy));
  return made;
}

}  // namespace store
