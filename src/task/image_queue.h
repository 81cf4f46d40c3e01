#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <stop_token>
#include <unordered_set>
#include <vector>

#include "task/task_image.h"
#include "base/mutex.h"

namespace task {

// The images waiting for compression, first in, first out, each at most once (by identity). The task
// manager appends and removes under its own lock; the dispatcher waits with no lock held and pops under
// the workers' lock. The queue's lock is innermost: nothing that takes another lock runs under it.
class ImageQueue {
 public:
  using Image = std::shared_ptr<TaskImage>;

  // Puts image at the back unless it is already waiting (then it keeps its place).
  void Append(const Image& image);
  // Takes image out if it is waiting, keeping the order of the others.
  void Remove(const Image& image);
  // The front image, taken out; null when none is waiting.
  Image Pop();
  // Waits until an image is waiting or a stop is requested; true when one is waiting.
  bool WaitForAny(std::stop_token stop);
  std::size_t Length() const;
  // The waiting images, front first.
  std::vector<Image> Snapshot() const;

 private:
  long IndexOf(const Image& image) const REQUIRES(mu_);
  Image PopFront() REQUIRES(mu_);

  mutable base::Mutex mu_;
  std::condition_variable_any appended_;
  // `members_` holds what `list_` holds, so Append stays constant time when a request queues every one of
  // many registered images.
  std::deque<Image> list_ GUARDED_BY(mu_);
  std::unordered_set<const TaskImage*> members_ GUARDED_BY(mu_);
};

}  // namespace task
