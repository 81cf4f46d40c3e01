#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "img/compress.h"
#include "task/cache_folder.h"

namespace task {

// Counts the changes of the registered images: every change of the list of images, and every change of
// an image's compression state, adds one once it is in place. A reader takes the count before it reads a
// list and its states; the same count read later means that none of them changed in between, without
// looking at any of them again. Any thread.
class ChangeCount {
 public:
  // After the change is made: whoever reads the new count sees the change.
  void Bump() const { count_.fetch_add(1, std::memory_order_acq_rel); }
  uint64_t Read() const { return count_.load(std::memory_order_acquire); }

 private:
  mutable std::atomic<uint64_t> count_{0};
};

// What a task manager and its images share for their whole life: the cache folder, the tools and the count
// of changes to the images. Made once, never changed but for the cache folder's own guarded state and the
// count; any thread.
struct Workspace {
  Workspace(std::string cacheDir, img::Tools tools) : Cache(std::move(cacheDir)), Tools(std::move(tools)) {}

  CacheFolder Cache;
  const img::Tools Tools;
  ChangeCount Changes;
};

using WorkspacePtr = std::shared_ptr<const Workspace>;

}  // namespace task
