#include "task/registry.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <unordered_set>

namespace task {

namespace {

// An identifier's number: decimal digits only, no sign and no leading zero, as identifiers are written.
bool ParseIdentifier(std::string_view entry, uint64_t& number) {
  if (entry.empty() || entry.front() == '0') return false;
  const auto [end, ec] = std::from_chars(entry.data(), entry.data() + entry.size(), number);
  return ec == std::errc() && end == entry.data() + entry.size();
}

bool PathBefore(const ImagePtr& image, std::string_view path) { return image->Path < path; }

}  // namespace

Registry::Registry(WorkspacePtr workspace)
    : workspace_(std::move(workspace)), byPath_(std::make_shared<std::vector<ImagePtr>>()) {}

ImagePtr Registry::FindPath(std::string_view path) const {
  const auto it = std::lower_bound(byPath_->begin(), byPath_->end(), path, PathBefore);
  return it != byPath_->end() && (*it)->Path == path ? *it : nullptr;
}

ImagePtr Registry::Find(std::string_view entry) const {
  uint64_t number = 0;
  if (ParseIdentifier(entry, number)) {
    const auto it = std::lower_bound(byNumber_.begin(), byNumber_.end(), number,
                                     [](const TaskImage* image, uint64_t n) { return image->Number() < n; });
    if (it != byNumber_.end() && (*it)->Number() == number) return FindPath((*it)->Path);
  }
  return FindPath(entry);
}

std::vector<ImagePtr> Registry::Add(std::map<std::string, platform::FileInfo> found) {
  std::vector<ImagePtr> added;
  const std::vector<ImagePtr>& current = *byPath_;
  auto merged = std::make_shared<std::vector<ImagePtr>>();
  merged->reserve(current.size() + found.size());
  auto next = current.begin();
  while (!found.empty()) {
    auto entry = found.extract(found.begin());
    while (next != current.end() && (*next)->Path < entry.key()) merged->push_back(*next++);
    if (next != current.end() && (*next)->Path == entry.key()) continue;
    // A copy, not the walk's own string: the walk's memory is then freed in one piece, not left in holes
    // between the records that live on.
    ImagePtr image = NewTaskImage(workspace_, ++lastNumber_, entry.key(), entry.mapped().Size);
    byNumber_.push_back(image.get());
    merged->push_back(image);
    added.push_back(std::move(image));
  }
  if (added.empty()) return added;
  merged->insert(merged->end(), next, current.end());
  byPath_ = std::move(merged);
  workspace_->Changes.Bump();
  return added;
}

void Registry::Erase(const std::vector<ImagePtr>& images) {
  std::unordered_set<const TaskImage*> gone;
  for (const ImagePtr& image : images) {
    if (FindPath(image->Path) == image) gone.insert(image.get());
  }
  if (gone.empty()) return;
  // A new list, never the old one changed: a listing handed out, or a body made from it and kept by
  // whoever remembers it, must not see the change.
  auto kept = std::make_shared<std::vector<ImagePtr>>();
  kept->reserve(byPath_->size() - gone.size());
  std::copy_if(byPath_->begin(), byPath_->end(), std::back_inserter(*kept),
               [&](const ImagePtr& image) { return !gone.contains(image.get()); });
  byPath_ = std::move(kept);
  std::erase_if(byNumber_, [&](const TaskImage* image) { return gone.contains(image); });
  workspace_->Changes.Bump();
}

}  // namespace task
