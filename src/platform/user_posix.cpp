/*
 * Works out the user's folders from environment variables first, falling back to the temporary
 * folder or the password database.
 */
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/environment.h"
#include "platform/user.h"
#include "base/path.h"

namespace platform {

std::string UserCacheFolder(std::string_view name) {
  if (const std::string xdg = platform::EnvironmentValue("XDG_CACHE_HOME"); base::IsAbsolutePath(xdg))
    return base::JoinPath({xdg, std::string(name)});
  if (const std::string home = platform::EnvironmentValue("HOME"); base::IsAbsolutePath(home))
    return base::JoinPath({home, ".cache", std::string(name)});
  std::error_code ec;
  // The error_code form reports a failure in ec instead of throwing.
  const std::string temp = std::filesystem::temp_directory_path(ec).string();
  // The user ID keeps users of one temporary folder apart: "app" for user 1000 gives "app-1000".
  return base::JoinPath({ec ? "/tmp" : temp, std::string(name) + "-" + std::to_string(::getuid())});
}

std::string HomeDir() {
  if (std::string home = platform::EnvironmentValue("HOME"); !home.empty()) return home;
  passwd entry{};
  passwd* found = nullptr;
  // The strings entry points to live in this buffer, so pw_dir is copied into the result before it
  // goes.
  std::vector<char> buffer(16384);
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
    return "";
  return found->pw_dir;
}

}  // namespace platform
