#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

// How a listening socket holds its port. Safe from any thread, on a socket no other thread uses.
namespace platform {

// Set on an open acceptor before it binds: the port is this listener's alone, so a second server on it
// fails to bind, while a restarted server binds at once although connections of the last one linger
// (SO_REUSEADDR on Linux; SO_EXCLUSIVEADDRUSE on Windows, where SO_REUSEADDR would let others share it).
void ClaimPort(boost::asio::ip::tcp::acceptor& acceptor, boost::system::error_code& ec);

}  // namespace platform
