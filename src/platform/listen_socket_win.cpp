/*
 * Claims the port with SO_EXCLUSIVEADDRUSE, through asio's generic boolean option; a failure lands
 * in ec.
 */
#include <winsock2.h>

#include "platform/listen_socket.h"

namespace platform {

void ClaimPort(boost::asio::ip::tcp::acceptor& acceptor, boost::system::error_code& ec) {
  acceptor.set_option(boost::asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>(true), ec);
}

}  // namespace platform
