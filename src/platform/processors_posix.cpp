/*
 * Counts the CPUs in the calling thread's affinity mask, so 2 allowed of 16 gives 2; failing that,
 * uses hardware_concurrency, whose 0 means unknown.
 */
#include <sched.h>

#include <thread>

#include "platform/processors.h"

namespace platform {

unsigned AvailableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

}  // namespace platform
