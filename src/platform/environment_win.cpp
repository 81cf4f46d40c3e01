#include <cstdlib>

#include "platform/environment.h"
#include "platform/win32.h"

namespace platform {

// The wide environment, so that values outside the system's code page come through whole.
std::string EnvironmentValue(const char* name) {
  const wchar_t* value = ::_wgetenv(Wide(name).c_str());
  return value ? Narrow(value) : "";
}

std::pair<std::string, base::Error> WorkingFolder() {
  const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
  std::wstring path(length, L'\0');
  const DWORD written = length == 0 ? 0 : ::GetCurrentDirectoryW(length, path.data());
  if (written == 0 || written >= length) {
    return {std::string(), base::Error::New("getwd: " + ErrorText(::GetLastError()))};
  }
  path.resize(written);
  return {UserPath(path), base::Error()};
}

std::string ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return "";
    if (length < path.size()) {
      path.resize(length);
      return UserPath(path);
    }
    // Cut short: the path is longer than the buffer.
    path.resize(path.size() * 2);
  }
}

}  // namespace platform
