#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <unordered_set>

#include "base/mutex.h"

namespace http {

class Connection;

// The open connections of a server, for what concerns them all: the cap, time-outs, eviction of idle
// ones and the server's stop. Any thread may call it; connections remove themselves when they close.
// It asks connections to act only by posting to their loops.
class ConnectionRegistry {
 public:
  void Add(Connection& connection);
  // Idempotent.
  void Remove(Connection& connection);
  std::size_t Size() const { return size_.load(std::memory_order_relaxed); }

  // Asks the connection idle the longest to close; false when none is idle.
  bool EvictOldestIdle();
  // Asks every connection past its deadline to time out.
  void Sweep();
  // The server stops: idle connections close, answers under way finish first, WebSockets go away.
  void ShutdownAll();
  // Closes every connection now.
  void CloseAll();
  // True when every connection is gone before deadline.
  bool WaitUntilEmpty(std::chrono::steady_clock::time_point deadline);

 private:
  mutable base::Mutex mutex_;
  std::condition_variable_any emptied_;
  std::unordered_set<Connection*> members_ GUARDED_BY(mutex_);
  std::atomic<std::size_t> size_{0};
};

}  // namespace http
