#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "util/path.h"
#include "util/user.h"

namespace util {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string UserCacheFolder(std::string_view name) {
  if (const std::string xdg = Env("XDG_CACHE_HOME"); path::IsAbs(xdg)) return path::Join({xdg, std::string(name)});
  if (const std::string home = Env("HOME"); path::IsAbs(home)) return path::Join({home, ".cache", std::string(name)});
  std::error_code ec;
  const std::string temp = std::filesystem::temp_directory_path(ec).string();
  return path::Join({ec ? "/tmp" : temp, std::string(name) + "-" + std::to_string(::getuid())});
}

}  // namespace util
