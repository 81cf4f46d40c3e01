// The part of process.h that is the same on every system.
#include "platform/process.h"

#include <utility>

namespace platform {

StopSignalWatcher::StopSignalWatcher(std::function<void(const std::string&)> onStop)
    : thread_([this, onStop = std::move(onStop)] {
        for (;;) {
          std::string name = WaitForStopSignal();
          if (ending_.load()) return;
          onStop(name);
        }
      }) {}

}  // namespace platform
