#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "task/task_image.h"
#include "files/image_walk.h"

namespace task {

// Every registered image, in one vector sorted by path (shared as the listing) and one sorted by number
// (numbers only grow, so new images go to its end): a few words per image, where maps would take a node
// each. Each change of the list is counted in the workspace's Changes. Not locked: the task manager's lock
// guards it.
class Registry {
 public:
  using Listing = std::shared_ptr<const std::vector<ImagePtr>>;

  // New records keep their files in the workspace.
  explicit Registry(WorkspacePtr workspace);

  // The image named by an identifier, else by a registered path; null when neither.
  ImagePtr Find(std::string_view entry) const;
  // Registers a new record for each found file that is not registered yet, in path order, so numbers
  // (1 for the first record, never reused) grow along the paths; returns the new records.
  std::vector<ImagePtr> Add(std::map<std::string, platform::FileInfo> found);
  // Unregisters the images that are registered.
  void Erase(const std::vector<ImagePtr>& images);
  // Every registered image in ascending byte order of path. The same list is handed out until the
  // registry changes, and it never changes once handed out.
  Listing Images() const { return byPath_; }

 private:
  ImagePtr FindPath(std::string_view path) const;

  const WorkspacePtr workspace_;
  uint64_t lastNumber_ = 0;
  std::shared_ptr<std::vector<ImagePtr>> byPath_;
  std::vector<const TaskImage*> byNumber_;
};

}  // namespace task
