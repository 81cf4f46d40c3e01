#include <sys/sendfile.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "platform/send_file.h"

namespace platform {

const int kMoreFollows = MSG_MORE;

SendFileResult SendFile(boost::asio::ip::tcp::socket& socket, const OpenFile& file, uint64_t offset, uint64_t length) {
  SendFileResult result;
  off_t at = static_cast<off_t>(offset);
  while (result.Sent < length) {
    const std::size_t chunk = std::min<uint64_t>(length - result.Sent, 1u << 30);
    const ssize_t n = ::sendfile(socket.native_handle(), file.Descriptor(), &at, chunk);
    if (n > 0) {
      result.Sent += static_cast<uint64_t>(n);
      // Less than asked: the socket's buffer is full, and asking again would only be refused. (Had the
      // file shrunk instead, the next call, once the socket is writable, sends nothing and says so.)
      if (static_cast<std::size_t>(n) < chunk) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // 0 bytes: the file is shorter than announced; the answer cannot be completed.
    if (n == 0) result.Error = base::Error::New("file shrank while being sent");
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) result.Error = base::ErrnoError(errno);
    break;
  }
  return result;
}

}  // namespace platform
