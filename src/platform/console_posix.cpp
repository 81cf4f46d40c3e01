#include <limits.h>
#include <unistd.h>

#include <mutex>
#include <shared_mutex>

#include "platform/console.h"
#include "platform/descriptor.h"

namespace platform {

namespace {

// One text leaves in one write, which the kernel keeps whole against other writes to a pipe (up to
// PIPE_BUF bytes), a file or a terminal: texts that short need nobody to wait, and the request log's lines,
// written by every I/O thread, are that short. A longer text may leave in parts, so it is written alone.
class StreamWriter {
 public:
  explicit StreamWriter(int fd) : fd_(fd) {}
  void Write(std::string_view text) {
    if (text.size() <= PIPE_BUF) {
      std::shared_lock shared(mu_);
      (void)platform::WriteAll(fd_, text);  // nowhere to tell of a failure
      return;
    }
    std::scoped_lock alone(mu_);
    (void)platform::WriteAll(fd_, text);
  }

 private:
  const int fd_;
  std::shared_mutex mu_;
};

}  // namespace

// Made on first use, so that a line written while the program starts finds them ready.
void WriteStdout(std::string_view text) {
  static StreamWriter writer(STDOUT_FILENO);
  writer.Write(text);
}
void WriteStderr(std::string_view text) {
  static StreamWriter writer(STDERR_FILENO);
  writer.Write(text);
}
bool StdinIsConsole() { return ::isatty(STDIN_FILENO) == 1; }
bool StdoutIsConsole() { return ::isatty(STDOUT_FILENO) == 1; }
bool StderrIsConsole() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace platform
