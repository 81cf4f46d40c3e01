#include <cstdlib>

#include "platform/environment.h"
#include "platform/win32.h"

namespace platform {

// The wide environment, so that values outside the system's code page come through whole.
std::string EnvironmentValue(const char* name) {
  const wchar_t* value = ::_wgetenv(Wide(name).c_str());
  return value ? Narrow(value) : "";
}

}  // namespace platform
