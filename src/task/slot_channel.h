#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace task {

// A channel of tokens with a fixed capacity: Put waits while it is full, Take waits while it is empty.
// The dispatcher puts one token per started worker and each worker takes one when it ends, which bounds
// the number of running workers. Safe from any thread.
class SlotChannel {
 public:
  explicit SlotChannel(std::size_t capacity) : capacity(capacity) {}
  void Put();
  void Take();

 private:
  const std::size_t capacity;
  std::mutex mu;
  std::condition_variable changed;
  std::size_t tokens = 0;  // guarded by mu
};

}  // namespace task
