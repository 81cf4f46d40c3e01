#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <string>

namespace http {

// "ip:port", with an IPv6 address in brackets.
inline std::string EndpointText(const boost::asio::ip::tcp::endpoint& endpoint) {
  std::string address = endpoint.address().to_string();
  if (endpoint.address().is_v6()) address = "[" + address + "]";
  return address + ":" + std::to_string(endpoint.port());
}

}  // namespace http
