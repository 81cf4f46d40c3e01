#include <unistd.h>

#include <mutex>

#include "platform/console.h"
#include "platform/descriptor.h"

namespace util {

namespace {

// A pipe takes only up to PIPE_BUF bytes in one piece: a longer text written by two threads at once could
// interleave, so each stream is written by one thread at a time.
std::mutex stdoutMu;
std::mutex stderrMu;

}  // namespace

void WriteStdout(std::string_view text) {
  std::scoped_lock lock(stdoutMu);
  (void)platform::WriteAll(STDOUT_FILENO, text);  // nowhere to tell of a failure
}
void WriteStderr(std::string_view text) {
  std::scoped_lock lock(stderrMu);
  (void)platform::WriteAll(STDERR_FILENO, text);  // nowhere to tell of a failure
}
bool StdoutIsConsole() { return ::isatty(STDOUT_FILENO) == 1; }
bool StderrIsConsole() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace util
