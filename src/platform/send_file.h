#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <cstdint>

#include "platform/open_file.h"
#include "base/error.h"

// Copying a range of an open file to a non-blocking socket in the kernel.
namespace platform {

// Fewer bytes sent than asked, with no error: the socket took all it could, wait until it is writable.
struct SendFileResult {
  uint64_t Sent = 0;  // bytes that went out
  base::Error Error;
};

// The send flag that holds bytes back until what follows them (a file part) is sent too.
extern const int kMoreFollows;

// Sends up to length bytes of file from offset on socket without blocking.
[[nodiscard]] SendFileResult SendFile(boost::asio::ip::tcp::socket& socket, const OpenFile& file, uint64_t offset,
                                      uint64_t length);

}  // namespace platform
