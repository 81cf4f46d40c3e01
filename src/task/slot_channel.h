#pragma once

#include <condition_variable>
#include <cstddef>

#include "base/mutex.h"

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
  base::Mutex mu_;
  std::condition_variable_any changed_;
  std::size_t tokens_ GUARDED_BY(mu_) = 0;
};

}  // namespace task
