#include "task/task_manager.h"

#include <unordered_set>

#include "log/log.h"
#include "task/image_files.h"
#include "task/private_errors.h"
#include "util/files.h"

namespace task {

std::vector<ImagePtr> TaskManager::Include(const std::vector<std::string>& paths) {
  // The walk can be long; it needs no lock, so other operations go on meanwhile.
  std::map<std::string, util::FileInfo> found = util::GrepImages(paths);
  std::scoped_lock lock(mu);
  std::vector<ImagePtr> added;
  id2image.reserve(id2image.size() + found.size());
  // The walk's map is in ascending byte order, so identifiers increase along the paths, and each path
  // is looked up and inserted with one search of the registry.
  while (!found.empty()) {
    auto entry = found.extract(found.begin());
    const auto place = path2image.lower_bound(entry.key());
    if (place != path2image.end() && place->first == entry.key()) continue;
    ImagePtr image = NewTaskImage(std::move(entry.key()), entry.mapped().size);
    path2image.emplace_hint(place, image->Path, image);
    id2image.emplace(image->ID, image);
    added.push_back(std::move(image));
  }
  if (!added.empty()) listing.reset();
  return added;
}

ImageList TaskManager::Images() {
  std::scoped_lock lock(mu);
  if (!listing) {
    std::vector<ImagePtr> images;
    images.reserve(path2image.size());
    for (const auto& entry : path2image) images.push_back(entry.second);
    listing = std::make_shared<const std::vector<ImagePtr>>(std::move(images));
  }
  return listing;
}

ImagePtr TaskManager::GetImage(const std::string& entry) {
  std::scoped_lock lock(mu);
  return lookup(entry);
}

void TaskManager::Remove(const std::vector<std::string>& entries) {
  std::scoped_lock lock(mu);
  for (const std::string& entry : entries) {
    const ImagePtr image = lookup(entry);
    if (!image) continue;
    unregister(image);
    std::scoped_lock imageLock(image->mu);
    util::Error err = image->unbackup();
    if (err && !err.Is(errorNoBackup)) logging::Warn("[task] remove !!! %v %v", image->Path, err);
    if (!image->thumbnailPath.empty()) RemoveFile(image->thumbnailPath);
  }
}

void TaskManager::Restore(const std::vector<std::string>& entries) {
  std::scoped_lock lock(mu);
  for (const std::string& entry : entries) {
    const ImagePtr image = lookup(entry);
    if (!image) continue;
    util::Error err = image->Restore();
    if (err && !err.Is(errorNotCompressed)) logging::Warn("[task] restore !!! %v %v", image->Path, err);
    waitingQueue.Remove(image);
  }
}

void TaskManager::Compress(const std::vector<std::string>& entries, const std::shared_ptr<const Option>& option) {
  std::scoped_lock lock(mu);
  std::vector<ImagePtr> targets;
  if (entries.empty()) {
    for (const auto& entry : path2image) targets.push_back(entry.second);
  }
  // An image named twice is queued once: the dispatcher may take it from the queue between two
  // appends, and appending it again would compress it twice.
  std::unordered_set<const TaskImage*> named;
  for (const std::string& entry : entries) {
    ImagePtr image = lookup(entry);
    if (image && named.insert(image.get()).second) targets.push_back(std::move(image));
  }
  for (const ImagePtr& image : targets) {
    {
      // A compressed image keeps the option it was compressed with, so its restore stays right.
      std::scoped_lock imageLock(image->mu);
      if (!image->isCompressed) image->option = option;
    }
    waitingQueue.Append(image);
  }
}

ImagePtr TaskManager::lookup(const std::string& entry) const {
  if (auto it = id2image.find(entry); it != id2image.end()) return it->second;
  if (auto it = path2image.find(entry); it != path2image.end()) return it->second;
  return nullptr;
}

void TaskManager::unregister(const ImagePtr& image) {
  if (path2image.erase(image->Path) == 0) return;
  id2image.erase(image->ID);
  listing.reset();
  waitingQueue.Remove(image);
}

}  // namespace task
