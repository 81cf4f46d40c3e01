/*
 * Answers from the C library's environment, getcwd and Linux's /proc link, copying each result
 * into a string of its own.
 */
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/environment.h"

namespace platform {

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::pair<std::string, base::Error> WorkingFolder() {
  std::string path(PATH_MAX, '\0');
  if (::getcwd(path.data(), path.size()) == nullptr) {
    return {std::string(), base::Error::New("getwd: " + base::ErrnoError(errno).Message())};
  }
  // getcwd ends the path with a zero; the rest of the buffer is cut off.
  path.resize(std::char_traits<char>::length(path.c_str()));
  return {std::move(path), base::Error()};
}

std::string ExecutablePath() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long path silently and adds no zero, so a result filling all 4096 bytes may be
  // incomplete and is refused; 4095 still passes.
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return "";
  path.resize(static_cast<std::size_t>(length));
  return path;
}

}  // namespace platform
