#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <string>

#include "base/text.h"

namespace http {

// "ip:port", with an IPv6 address in brackets.
inline std::string EndpointText(const boost::asio::ip::tcp::endpoint& endpoint) {
  return base::BracketHost(endpoint.address().to_string()) + ":" + std::to_string(endpoint.port());
}

// Whether address is this machine's loopback, also as an IPv4 address mapped into IPv6.
inline bool IsLoopbackAddress(const boost::asio::ip::address& address) {
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6()).is_loopback();
  }
  return address.is_loopback();
}

}  // namespace http
