#include "task/slot_channel.h"

namespace task {

void SlotChannel::Put() {
  std::unique_lock lock(mu_);
  changed_.wait(lock, [this] { return tokens_ < capacity_; });
  ++tokens_;
  changed_.notify_all();
}

void SlotChannel::Take() {
  std::unique_lock lock(mu_);
  changed_.wait(lock, [this] { return tokens_ > 0; });
  --tokens_;
  changed_.notify_all();
}

}  // namespace task
