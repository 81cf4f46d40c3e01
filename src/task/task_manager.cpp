#include "task/task_manager.h"

#include <unordered_set>

#include "base/path.h"
#include "log/log.h"
#include "platform/memory.h"
#include "store/cache_name.h"
#include "store/errors.h"
#include "task/errors.h"
#include "task/found_images.h"

namespace task {

namespace {

// Files found by one walk beyond which the memory it used is handed back at once.
constexpr std::size_t kLargeWalk = 10000;

}  // namespace

TaskManager::TaskManager(WorkspacePtr workspace, unsigned parallelism)
    : workspace_(std::move(workspace)),
      registry_(workspace_),
      thumbnails_(parallelism),
      dispatcher_(waitingQueue_, parallelism) {}

std::vector<ImagePtr> TaskManager::Include(const std::vector<std::string>& paths) {
  // The walk can be long; it needs no lock, so other operations go on meanwhile.
  std::map<std::string, platform::FileInfo> found = FindImages(paths);
  const std::size_t walked = found.size();
  std::map<std::string, store::JournalEntry> journaled = TakeUpJournaled(workspace_->Store.Entries(), found);
  std::vector<ImagePtr> added;
  {
    base::MutexLock lock(mu_);
    added = registry_.Add(std::move(found));
  }
  for (const ImagePtr& image : added) {
    if (auto it = journaled.find(image->Path); it != journaled.end()) image->Resume(it->second);
  }
  // A large walk's bookkeeping is gone now; its pages need not stay with the process.
  if (walked >= kLargeWalk) platform::ReleaseFreeMemory();
  return added;
}

ImageList TaskManager::Images() {
  base::MutexLock lock(mu_);
  return registry_.Images();
}

CountedImages TaskManager::CountedImageList() {
  const uint64_t changes = workspace_->Changes.Read();
  return {Images(), changes};
}

ImagePtr TaskManager::GetImage(const std::string& entry) {
  base::MutexLock lock(mu_);
  return registry_.Find(entry);
}

std::optional<ImagePtr> TaskManager::TryGetImage(const std::string& entry) {
  if (!mu_.try_lock()) return std::nullopt;
  base::MutexLock lock(mu_, std::adopt_lock);
  return registry_.Find(entry);
}

std::vector<ImagePtr> TaskManager::Targets(const std::vector<std::string>& entries, bool allWhenEmpty) {
  base::MutexLock lock(mu_);
  if (entries.empty() && allWhenEmpty) {
    const ImageList all = registry_.Images();
    return {all->begin(), all->end()};
  }
  std::vector<ImagePtr> found;
  std::unordered_set<const TaskImage*> named;
  for (const std::string& entry : entries) {
    ImagePtr image = registry_.Find(entry);
    if (image && named.insert(image.get()).second) found.push_back(std::move(image));
  }
  return found;
}

// An image leaves the registry only once its files are back in order, so no new record for the same
// path (whose backup would carry the same name) can exist before.
void TaskManager::Remove(const std::vector<std::string>& entries) {
  const std::vector<ImagePtr> images = Targets(entries, false);
  for (const ImagePtr& image : images) {
    waitingQueue_.Remove(image);
    if (base::Error err = image->Retire()) logging::Warn("[task] remove !!! %v %v", image->Path, err);
  }
  base::MutexLock lock(mu_);
  registry_.Erase(images);
  // Queued again by a compression request that came in meanwhile.
  for (const ImagePtr& image : images) waitingQueue_.Remove(image);
}

Refusals TaskManager::Restore(const std::vector<std::string>& entries) {
  Refusals refused;
  for (const ImagePtr& image : Targets(entries, false)) {
    waitingQueue_.Remove(image);
    base::Error err = image->Restore();
    if (!err || err.Is(errorNotCompressed)) continue;
    logging::Warn("[task] restore !!! %v %v", image->Path, err);
    refused.emplace(image->ID(), err);
  }
  return refused;
}

std::pair<int64_t, Refusals> TaskManager::DropOriginals(const std::vector<std::string>& entries) {
  int64_t freed = 0;
  Refusals refused;
  for (const ImagePtr& image : Targets(entries, false)) {
    auto [size, err] = image->DropOriginal();
    if (err) {
      refused.emplace(image->ID(), err);
      continue;
    }
    logging::Info("[history] kept %v compressed for good: its original is gone", image->Path);
    freed += size;
  }
  return {freed, refused};
}

// An image named twice is queued once: the dispatcher may take it from the queue between two appends,
// and appending it again would compress it twice.
void TaskManager::Compress(const std::vector<std::string>& entries, const std::shared_ptr<const Option>& option) {
  for (const ImagePtr& image : Targets(entries, true)) {
    image->SetOption(option);
    waitingQueue_.Append(image);
  }
}

ImagePtr TaskManager::HolderOfBackup(const store::JournalEntry& entry) {
  ImagePtr image = GetImage(entry.ImagePath);
  return image && image->Path == entry.ImagePath && image->HeldBackup() == entry.Backup ? image : nullptr;
}

std::function<bool(const std::string&)> TaskManager::ListedBackups() {
  auto stems = std::make_shared<std::unordered_set<std::string>>();
  return [this, stems](const std::string& name) {
    if (stems->empty()) {
      for (const ImagePtr& image : *Images()) {
        stems->insert(store::CacheName(image->Path));
        stems->insert(std::string(store::BackupStem(store::BackupName(image->Path, 1))));
      }
    }
    return stems->contains(std::string(store::BackupStem(name)));
  };
}

JournaledCompressions TaskManager::Journaled() {
  JournaledCompressions journaled;
  std::unordered_set<std::string> named;
  std::unordered_set<std::string> listedBackups;
  for (store::JournalEntry& entry : workspace_->Store.Entries()) {
    // Outputs elsewhere have no backup to list: their images were never touched.
    if (entry.Backup.empty()) continue;
    named.insert(entry.Backup);
    if (HolderOfBackup(entry)) {
      listedBackups.insert(entry.Backup);
    } else {
      journaled.Entries.push_back(std::move(entry));
    }
  }
  // A backup being taken right now belongs to an image in the list, as does one whose entry was lost.
  const auto listed = ListedBackups();
  for (const store::BackupFile& file : workspace_->Store.Backups()) {
    journaled.BackupBytes += file.Size;
    if (listedBackups.contains(file.Name)) journaled.ListedBackupBytes += file.Size;
    if (!named.contains(file.Name) && !listed(file.Name)) journaled.Orphans.push_back(file);
  }
  return journaled;
}

Refusals TaskManager::RestoreJournaled(const std::vector<std::string>& backups, bool force) {
  Refusals refused;
  for (const std::string& backup : backups) {
    if (base::Error err = RestoreOneJournaled(backup, force)) refused.emplace(backup, std::move(err));
  }
  return refused;
}

Refusals TaskManager::ForgetJournaled(const std::vector<std::string>& backups) {
  Refusals refused;
  for (const std::string& backup : backups) {
    if (base::Error err = ForgetOneJournaled(backup)) refused.emplace(backup, std::move(err));
  }
  return refused;
}

base::Error TaskManager::RestoreOneJournaled(const std::string& backup, bool force) {
  base::MutexLock lock(journalMu_);
  std::optional<store::JournalEntry> entry = workspace_->Store.Find(backup);
  if (!entry || entry->Backup.empty()) return store::ErrorNoSuchEntry;
  if (const ImagePtr image = HolderOfBackup(*entry)) return image->Restore();
  // The image in the list was compressed again: its own restore comes first.
  if (const ImagePtr image = GetImage(entry->ImagePath); image && image->Snapshot()->IsCompressed) {
    return errorInTheList;
  }
  const std::string path = entry->ImagePath;
  if (base::Error err = workspace_->Store.Restore(std::move(*entry), force)) return err;
  logging::Info("[history] restored %v", path);
  return {};
}

base::Error TaskManager::ForgetOneJournaled(const std::string& backup) {
  base::MutexLock lock(journalMu_);
  const std::optional<store::JournalEntry> entry = workspace_->Store.Find(backup);
  if (entry && HolderOfBackup(*entry)) return errorInTheList;
  if (!entry && ListedBackups()(backup)) return errorInUse;
  return workspace_->Store.Forget(backup);
}

}  // namespace task
