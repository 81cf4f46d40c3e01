/*
 * Lets a test wait until another process writes a line into a named pipe. The constructor creates
 * the pipe and opens it, and each successful Wait uses up the bytes through one newline.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "support/test_support.h"

namespace testing_support {

// The path must not exist yet, since mkfifo fails on an existing file.
FifoSignal::FifoSignal(const std::string& path) {
  if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + path + " failed");
  // Read and write: opening never blocks, and a writer that comes and goes never ends the stream.
  fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error("open " + path + " failed");
}

FifoSignal::~FifoSignal() { ::close(fd_); }

bool FifoSignal::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    char c;
    // Reading single bytes leaves a second line in the pipe for the next Wait.
    const ssize_t n = ::read(fd_, &c, 1);
    if (n == 1 && c == '\n') return true;
    if (n == 1) continue;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{fd_, POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(left.count()));
  }
}

}  // namespace testing_support
