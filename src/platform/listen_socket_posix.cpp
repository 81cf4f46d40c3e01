/*
 * Claims the port with SO_REUSEADDR; if the option is refused, ec says why.
 */
#include "platform/listen_socket.h"

namespace platform {

void ClaimPort(boost::asio::ip::tcp::acceptor& acceptor, boost::system::error_code& ec) {
  acceptor.set_option(boost::asio::ip::tcp::acceptor::reuse_address(true), ec);
}

}  // namespace platform
