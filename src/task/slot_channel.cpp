/*
 * Counts tokens under a lock, each side sleeping until the other makes room or adds one.
 */
#include "task/slot_channel.h"

namespace task {

void SlotChannel::Put() {
  base::UniqueMutexLock lock(mu_);
  while (tokens_ >= capacity_) lock.Wait(changed_);
  ++tokens_;
  // Both sides share one condition, so a single wake-up could reach the wrong side.
  changed_.notify_all();
}

void SlotChannel::Take() {
  base::UniqueMutexLock lock(mu_);
  while (tokens_ == 0) lock.Wait(changed_);
  --tokens_;
  changed_.notify_all();
}

}  // namespace task
