/*
 * Writes text straight to the standard streams through one retry loop, and tells whether standard
 * output is a terminal.
 */
#include <unistd.h>

#include <cerrno>

#include "util/console.h"

namespace util {

namespace {

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // write may accept only part of the text; the rest goes round again.
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

void WriteStdout(std::string_view text) { WriteAll(STDOUT_FILENO, text); }
void WriteStderr(std::string_view text) { WriteAll(STDERR_FILENO, text); }
bool StdoutIsConsole() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace util
