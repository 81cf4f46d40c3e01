/*
 * Keeps the order in a deque and membership in a set of raw pointers, changed together under one
 * lock, so a duplicate is refused without searching the deque.
 */
#include "task/image_queue.h"

#include <algorithm>

namespace task {

void ImageQueue::Append(const Image& image) {
  {
    base::MutexLock lock(mu_);
    if (!members_.insert(image.get()).second) return;
    list_.push_back(image);
  }
  // Notified after the lock's scope ends, so the woken waiter does not run straight into a held
  // mu_.
  appended_.notify_one();
}

void ImageQueue::Remove(const Image& image) {
  base::MutexLock lock(mu_);
  if (members_.erase(image.get()) == 0) return;
  // The set held the pointer, so the deque does too and IndexOf cannot give -1 here.
  list_.erase(list_.begin() + IndexOf(image));
}

ImageQueue::Image ImageQueue::Pop() {
  base::MutexLock lock(mu_);
  return PopFront();
}

// True reserves nothing: a Remove may come before the caller's Pop, which then gives null.
bool ImageQueue::WaitForAny(std::stop_token stop) {
  base::UniqueMutexLock lock(mu_);
  // The wait lets mu_ go and takes it again around each check, as the lock's own waits do.
  return appended_.wait(mu_, std::move(stop), [this]() REQUIRES(mu_) { return !list_.empty(); });
}

std::size_t ImageQueue::Length() const {
  base::MutexLock lock(mu_);
  return list_.size();
}

std::vector<ImageQueue::Image> ImageQueue::Snapshot() const {
  base::MutexLock lock(mu_);
  return {list_.begin(), list_.end()};
}

long ImageQueue::IndexOf(const Image& image) const {
  const auto it = std::find(list_.begin(), list_.end(), image);
  return it == list_.end() ? -1 : static_cast<long>(it - list_.begin());
}

ImageQueue::Image ImageQueue::PopFront() {
  if (list_.empty()) return nullptr;
  Image front = std::move(list_.front());
  list_.pop_front();
  // The move left the deque's element null, so the key comes from front, which still owns the
  // image.
  members_.erase(front.get());
  return front;
}

}  // namespace task
