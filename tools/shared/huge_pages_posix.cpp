#include <unistd.h>

#include <cstdlib>

#include "shared/huge_pages.h"

namespace tools {

namespace {
constexpr char kTunables[] = "GLIBC_TUNABLES";
}  // namespace

void RestartWithHugePages(char** argv) {
  if (std::getenv(kTunables) != nullptr) return;
  if (::setenv(kTunables, "glibc.malloc.hugetlb=1", 1) != 0) return;
  ::execv("/proc/self/exe", argv);
  // Not restarted: the setting is not this program's to leave to the programs it starts.
  ::unsetenv(kTunables);
}

}  // namespace tools
