#include "task/image_queue.h"

#include <algorithm>

namespace task {

void ImageQueue::Append(const Image& image) {
  {
    std::scoped_lock lock(mu_);
    if (!members_.insert(image.get()).second) return;
    list_.push_back(image);
  }
  appended_.notify_one();
}

void ImageQueue::Remove(const Image& image) {
  std::scoped_lock lock(mu_);
  if (members_.erase(image.get()) == 0) return;
  list_.erase(list_.begin() + IndexOf(image));
}

ImageQueue::Image ImageQueue::Pop() {
  std::scoped_lock lock(mu_);
  return PopFront();
}

bool ImageQueue::WaitForAny(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu_);
  return appended_.wait_for(lock, timeout, [this] { return !list_.empty(); });
}

std::size_t ImageQueue::Length() const {
  std::scoped_lock lock(mu_);
  return list_.size();
}

std::vector<ImageQueue::Image> ImageQueue::Snapshot() const {
  std::scoped_lock lock(mu_);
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
  members_.erase(front.get());
  return front;
}

}  // namespace task
