#include "task/image_queue.h"

#include <algorithm>

namespace task {

void ImageQueue::Append(const Image& image) {
  {
    std::scoped_lock lock(mu);
    if (!members.insert(image.get()).second) return;
    list.push_back(image);
  }
  appended.notify_one();
}

void ImageQueue::Remove(const Image& image) {
  std::scoped_lock lock(mu);
  if (members.erase(image.get()) == 0) return;
  list.erase(list.begin() + indexOf(image));
}

ImageQueue::Image ImageQueue::Pop() {
  std::scoped_lock lock(mu);
  return popFront();
}

ImageQueue::Image ImageQueue::WaitPop(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu);
  appended.wait_for(lock, timeout, [this] { return !list.empty(); });
  return popFront();
}

std::size_t ImageQueue::Length() const {
  std::scoped_lock lock(mu);
  return list.size();
}

long ImageQueue::IndexOf(const Image& image) const {
  std::scoped_lock lock(mu);
  return indexOf(image);
}

long ImageQueue::indexOf(const Image& image) const {
  const auto it = std::find(list.begin(), list.end(), image);
  return it == list.end() ? -1 : static_cast<long>(it - list.begin());
}

ImageQueue::Image ImageQueue::popFront() {
  if (list.empty()) return nullptr;
  Image front = std::move(list.front());
  list.pop_front();
  members.erase(front.get());
  return front;
}

}  // namespace task
