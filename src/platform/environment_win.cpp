#include <cstdlib>

#include "platform/environment.h"
#include "platform/win32.h"

namespace platform {

// The wide environment, so that values outside the system's code page come through whole.
std::string EnvironmentValue(const char* name) {
  const wchar_t* value = ::_wgetenv(win32::Wide(name).c_str());
  return value ? win32::Narrow(value) : "";
}

}  // namespace platform
