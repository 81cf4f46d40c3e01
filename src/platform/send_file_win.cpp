#include <winsock2.h>

#include <algorithm>

#include "platform/send_file.h"
#include "platform/win32.h"

namespace platform {

// Windows has no flag that holds a segment back; the head and the file's first bytes may leave apart.
const int kMoreFollows = 0;

// Plain reads and non-blocking sends: TransmitFile wants a blocking or overlapped socket, while the
// connection's socket is non-blocking and waited on for writability. What the socket does not take is
// read again at the next call.
SendFileResult SendFile(boost::asio::ip::tcp::socket& socket, const OpenFile& file, uint64_t offset, uint64_t length) {
  SendFileResult result;
  const HANDLE handle = HandleOf(file.Descriptor());
  char buffer[64 * 1024];
  while (result.Sent < length) {
    const uint64_t at = offset + result.Sent;
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(at);
    position.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    const auto want = static_cast<DWORD>(std::min<uint64_t>(length - result.Sent, sizeof buffer));
    if (!::ReadFile(handle, buffer, want, &got, &position) && ::GetLastError() != ERROR_HANDLE_EOF) {
      result.Error = SystemError(::GetLastError());
      break;
    }
    if (got == 0) {
      result.Error = base::Error::New("file shrank while being sent");
      break;
    }
    const int sent = ::send(socket.native_handle(), buffer, static_cast<int>(got), 0);
    if (sent == SOCKET_ERROR) {
      const int code = ::WSAGetLastError();
      if (code != WSAEWOULDBLOCK) result.Error = SystemError(static_cast<DWORD>(code));
      break;
    }
    result.Sent += static_cast<uint64_t>(sent);
    if (static_cast<DWORD>(sent) < got) break;
  }
  return result;
}

}  // namespace platform
