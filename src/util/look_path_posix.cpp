/*
 * Searches the PATH folders in order and stops at the first regular file that this process may
 * execute.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "util/look_path.h"
#include "util/path.h"

namespace util {

namespace {

// stat follows links, so a link to a program qualifies. The regular-file test is needed because
// folders can pass the X_OK check too.
bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::pair<std::string, Error> LookPath(const std::string& name) {
  const char* variable = std::getenv("PATH");
  std::string_view folders = variable ? variable : "";
  while (!folders.empty()) {
    const std::size_t colon = folders.find(':');
    // Without a colon, find gives npos and substr takes the whole rest, so the last folder is
    // still tried before the loop ends.
    const std::string_view folder = folders.substr(0, colon);
    // An empty entry means the working folder, which is no place to pick up programs from.
    if (!folder.empty()) {
      std::string candidate = path::Join({folder, name});
      if (IsExecutableFile(candidate)) return {std::move(candidate), Error()};
    }
    if (colon == std::string_view::npos) break;
    folders.remove_prefix(colon + 1);
  }
  return {std::string(), Error::New("exec: \"" + name + "\": executable file not found in $PATH")};
}

}  // namespace util
