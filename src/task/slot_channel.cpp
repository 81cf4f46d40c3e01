#include "task/slot_channel.h"

namespace task {

void SlotChannel::Put() {
  std::unique_lock lock(mu);
  changed.wait(lock, [this] { return tokens < capacity; });
  ++tokens;
  changed.notify_all();
}

void SlotChannel::Take() {
  std::unique_lock lock(mu);
  changed.wait(lock, [this] { return tokens > 0; });
  --tokens;
  changed.notify_all();
}

}  // namespace task
