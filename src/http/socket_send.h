#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <string_view>

#include "util/error.h"

// Writing to a connected stream socket with a bound on how long a stalled peer may hold the writer.
// The platform half lives in socket_send_<platform>.cpp.
namespace http {

using NativeSocket = boost::asio::ip::tcp::socket::native_handle_type;

// Writes all of bytes, waiting at most `timeout` each time the socket accepts nothing. Never raises
// SIGPIPE and never changes the socket's blocking mode, so a reader blocked on the same socket in
// another thread is unaffected. Callers serialise the writes of one socket.
util::Error SendAll(NativeSocket socket, std::string_view bytes, std::chrono::milliseconds timeout);

// The error SendAll returns when the socket accepted nothing for the whole timeout.
const util::Error& ErrorSendTimeout();

}  // namespace http
