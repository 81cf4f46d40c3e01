#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <string>

#include "util/text.h"

namespace http {

// "ip:port", with an IPv6 address in brackets.
inline std::string EndpointText(const boost::asio::ip::tcp::endpoint& endpoint) {
  return util::BracketHost(endpoint.address().to_string()) + ":" + std::to_string(endpoint.port());
}

}  // namespace http
