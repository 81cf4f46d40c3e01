#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "base/error.h"

// Process-wide settings and signals. The platform half lives in process_<platform>.cpp.
namespace platform {

// This process's identifier.
uint64_t CurrentProcessID();

// Writing to a socket whose peer left fails with an error instead of ending the process.
void IgnoreBrokenPipe();

// Raises the soft limit on open files to the hard limit, so that many connections fit.
[[nodiscard]] base::Error RaiseOpenFileLimit();

// Blocks SIGINT and SIGTERM in the calling thread and in every thread started from it afterwards, so
// that only WaitForStopSignal receives them. Call before starting any thread. On Windows the stop
// requests are the console's: Ctrl-C, Ctrl-Break, closing its window, logging off and shutting down.
void BlockStopSignals();

// Waits until SIGINT or SIGTERM (on Windows a console stop request) arrives; returns its name.
std::string WaitForStopSignal();

// Receives SIGINT and SIGTERM on a thread of its own for as long as it lives, calling onStop with the
// signal's name for each one, on that thread. The signals must be blocked everywhere (BlockStopSignals).
// Made and destroyed by one thread.
class StopSignalWatcher {
 public:
  explicit StopSignalWatcher(std::function<void(const std::string&)> onStop);
  // Wakes the thread at once and joins it.
  ~StopSignalWatcher();
  StopSignalWatcher(const StopSignalWatcher&) = delete;
  StopSignalWatcher& operator=(const StopSignalWatcher&) = delete;

 private:
  std::atomic<bool> ending_{false};
  std::thread thread_;
};

}  // namespace platform
