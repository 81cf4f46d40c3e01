#include "task/task_manager.h"

#include <unordered_set>

#include "log/log.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "task/errors.h"
#include "task/image_files.h"
#include "base/path.h"

namespace task {

namespace {

// Files found by one walk beyond which the memory it used is handed back at once.
constexpr std::size_t kLargeWalk = 10000;

// The folders that hold the found files, each once.
std::vector<std::string> FoldersOf(const std::map<std::string, platform::FileInfo>& found) {
  std::vector<std::string> folders;
  for (const auto& [path, info] : found) {
    std::string folder = base::DirName(path);
    if (folders.empty() || folders.back() != folder) folders.push_back(std::move(folder));
  }
  return folders;
}

// Each path as the file system resolves it, so that one file is one image however it was named: a link
// the user gave is followed, and overlapping folders yield the same paths. Paths that lead nowhere are
// left out.
std::vector<std::string> RealPaths(const std::vector<std::string>& paths) {
  std::vector<std::string> real;
  real.reserve(paths.size());
  for (const std::string& path : paths) {
    if (auto [resolved, err] = platform::RealPath(path); !err) real.push_back(std::move(resolved));
  }
  return real;
}

}  // namespace

std::map<std::string, platform::FileInfo> FindImages(const std::vector<std::string>& paths) {
  return files::GrepImages(RealPaths(paths));
}

std::vector<ImagePtr> TaskManager::Include(const std::vector<std::string>& paths) {
  // The walk can be long; it needs no lock, so other operations go on meanwhile.
  std::map<std::string, platform::FileInfo> found = FindImages(paths);
  const std::size_t walked = found.size();
  RemoveScratchLeftovers(FoldersOf(found), startedNs_);
  std::map<std::string, HistoryEntry> earlier = TakeUpEarlier(history_.Entries(), found);
  std::vector<ImagePtr> added;
  {
    base::MutexLock lock(mu_);
    added = registry_.Add(std::move(found));
  }
  for (const ImagePtr& image : added) {
    if (auto it = earlier.find(image->Path); it != earlier.end()) image->Resume(it->second);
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
    if (base::Error err = image->Retire(&history_)) logging::Warn("[task] remove !!! %v %v", image->Path, err);
  }
  base::MutexLock lock(mu_);
  registry_.Erase(images);
  // Queued again by a compression request that came in meanwhile.
  for (const ImagePtr& image : images) waitingQueue_.Remove(image);
}

std::map<std::string, std::string> TaskManager::Restore(const std::vector<std::string>& entries) {
  std::map<std::string, std::string> refused;
  for (const ImagePtr& image : Targets(entries, false)) {
    waitingQueue_.Remove(image);
    base::Error err = image->Restore(&history_);
    if (!err || err.Is(errorNotCompressed)) continue;
    logging::Warn("[task] restore !!! %v %v", image->Path, err);
    refused.emplace(image->ID(), err.Message());
  }
  return refused;
}

// An image named twice is queued once: the dispatcher may take it from the queue between two appends,
// and appending it again would compress it twice.
void TaskManager::Compress(const std::vector<std::string>& entries, const std::shared_ptr<const Option>& option) {
  // Outputs are written under scratch names there too; a killed compression may have left one.
  if (!option->OutputDir.empty()) RemoveScratchLeftovers({option->OutputDir}, startedNs_);
  for (const ImagePtr& image : Targets(entries, true)) {
    image->SetOption(option);
    waitingQueue_.Append(image);
  }
}

Activity TaskManager::CurrentActivity() {
  Activity activity;
  base::MutexLock lock(workersMu_);
  activity.Waiting = waitingQueue_.Snapshot();
  for (const Worker& worker : workers_) {
    if (!worker.Ended) activity.Running.push_back(worker.Image);
  }
  return activity;
}

}  // namespace task
