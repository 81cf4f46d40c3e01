#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace task {

// A channel of tokens_ with a fixed capacity_: Put waits while it is full, Take waits while it is empty.
// The dispatcher puts one token per started worker and each worker takes one when it ends, which bounds
// the number of running workers. Safe from any thread.
class SlotChannel {
 public:
  explicit SlotChannel(std::size_t capacity) : capacity_(capacity) {}
  void Put();
  void Take();

 private:
  const std::size_t capacity_;
  std::mutex mu_;
  std::condition_variable changed_;
  std::size_t tokens_ = 0;  // guarded by mu_
};

}  // namespace task
