/*
 * Counts the set bits of the process's affinity mask, so binary 1011 gives 3, with
 * hardware_concurrency as the fallback.
 */
#include <bit>
#include <thread>

#include "platform/processors.h"
#include "platform/win32.h"

namespace platform {

unsigned AvailableProcessors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
  }
  // Reached also with a zero mask, as when the process's threads span several processor groups.
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

}  // namespace platform
