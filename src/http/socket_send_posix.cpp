/*
 * Sends a buffer by repeating non-blocking sends and polling for writability only when the socket
 * takes nothing. The timeout starts afresh with each poll, so it bounds one stall, not the whole
 * transfer.
 */
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "http/socket_send.h"

namespace http {

const util::Error& ErrorSendTimeout() {
  static const util::Error error = util::Error::New("send timed out");
  return error;
}

util::Error SendAll(NativeSocket socket, std::string_view bytes, std::chrono::milliseconds timeout) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return util::ErrnoError(errno);
    pollfd writable{socket, POLLOUT, 0};
    const int ready = ::poll(&writable, 1, static_cast<int>(timeout.count()));
    if (ready == 0) return ErrorSendTimeout();
    // A poll broken off by a signal falls through to another send attempt.
    if (ready < 0 && errno != EINTR) return util::ErrnoError(errno);
  }
  return {};
}

}  // namespace http
