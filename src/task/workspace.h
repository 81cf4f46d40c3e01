#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "img/compress.h"
#include "store/undo_store.h"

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

// What a task manager and its images share for their whole life: the undo store on the cache folder, the
// tools and the count of changes to the images. Made once; any thread.
struct Workspace {
  // The store's notices go to the application log.
  Workspace(std::string cacheDir, img::Tools tools);

  store::UndoStore Store;
  const img::Tools Tools;
  ChangeCount Changes;
};

using WorkspacePtr = std::shared_ptr<Workspace>;

}  // namespace task
