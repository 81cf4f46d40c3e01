/*
 * Finds the home folder from a non-empty HOME, else from the user database entry of the real user,
 * else gives an empty string.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "util/folders.h"

namespace util {

std::string HomeDir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
    return "";
  return found->pw_dir;
}

}  // namespace util
