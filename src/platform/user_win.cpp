#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/environment.h"
#include "platform/user.h"
#include "platform/win32.h"
#include "base/path.h"

namespace platform {

namespace {

std::string KnownFolder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  std::string folder;
  if (::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK) folder = Narrow(path);
  ::CoTaskMemFree(path);
  return folder;
}

}  // namespace

// The user's local application data ("%LOCALAPPDATA%"), which does not roam with the profile: caches
// belong there.
std::string UserCacheFolder(std::string_view name) {
  std::string local = KnownFolder(FOLDERID_LocalAppData);
  if (!base::IsAbsolutePath(local)) local = platform::EnvironmentValue("LOCALAPPDATA");
  if (base::IsAbsolutePath(local)) return base::JoinPath({local, std::string(name)});
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
  return base::JoinPath({Narrow(std::wstring_view(temp, length)), std::string(name)});
}

std::string HomeDir() {
  if (std::string profile = KnownFolder(FOLDERID_Profile); !profile.empty()) return profile;
  return platform::EnvironmentValue("USERPROFILE");
}

}  // namespace platform
