#include <unistd.h>

#include <cerrno>
#include <mutex>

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
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// A pipe takes only up to PIPE_BUF bytes in one piece: a longer text written by two threads at once could
// interleave, so each stream is written by one thread at a time.
std::mutex stdoutMu;
std::mutex stderrMu;

}  // namespace

void WriteStdout(std::string_view text) {
  std::scoped_lock lock(stdoutMu);
  WriteAll(STDOUT_FILENO, text);
}
void WriteStderr(std::string_view text) {
  std::scoped_lock lock(stderrMu);
  WriteAll(STDERR_FILENO, text);
}
bool StdoutIsConsole() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace util
