#include "task/backup_file.h"

#include <atomic>
#include <random>

#include "task/cache_folder.h"
#include "task/cache_name.h"
#include "task/image_files.h"
#include "util/path.h"

namespace task {

namespace {

// Tags of one process follow each other from a random start, so processes seldom pick the same; the
// creation of the file decides in the end.
uint64_t NextTag() {
  static std::atomic<uint64_t> next{[] {
    std::random_device random;
    return static_cast<uint64_t>(random()) << 32 | random();
  }()};
  uint64_t tag = 0;
  while (tag == 0) tag = next.fetch_add(1);
  return tag;
}

constexpr int kNameAttempts = 16;

}  // namespace

std::string BackupFilePath(const std::string& name) { return util::path::SlashJoin({BackupDir(), name}); }

std::pair<uint64_t, util::Error> TakeBackup(const std::string& imagePath, util::fs::File& source) {
  if (util::Error err = PrepareCache()) return {0, err};
  for (int attempt = 1;; ++attempt) {
    const uint64_t tag = NextTag();
    const std::string path = BackupFilePath(BackupName(imagePath, tag));
    auto [copy, createErr] = util::fs::File::CreateNew(path, 0600);
    if (createErr) {
      if (Occupied(path) && attempt < kNameAttempts) continue;
      return {0, createErr};
    }
    util::Error err = copy.WriteAllOf(source);
    if (!err) err = copy.Sync();
    if (!err) err = util::fs::SyncDir(BackupDir());
    if (!err) return {tag, {}};
    // Nothing else knows the name yet; a partial copy must not pass for a backup later.
    (void)RemoveFile(path);
    return {0, err};
  }
}

std::pair<std::optional<ScratchCopy>, util::Error> CopyOfBackup(const std::string& name, const std::string& target) {
  auto [source, openErr] = util::fs::File::OpenPrivate(BackupFilePath(name));
  if (openErr) return {std::nullopt, openErr};
  auto [copy, err] = ScratchCopy::Create(source, target);
  if (err) return {std::nullopt, err};
  std::pair<std::optional<ScratchCopy>, util::Error> made;
  made.first.emplace(std::move(copy));
  return made;
}

}  // namespace task
