#include "http/guard.h"

#include <boost/asio/ip/address.hpp>
#include <boost/beast/core/string.hpp>
#include <optional>

#include "http/endpoint.h"

namespace http {

namespace {

using boost::beast::iequals;

bool IsLoopbackAddressText(const std::string& text) {
  boost::system::error_code ec;
  const boost::asio::ip::address address = boost::asio::ip::make_address(text, ec);
  return !ec && IsLoopbackAddress(address);
}

// A WebSocket handshake is answered by its route without an HTTP answer, so it is judged here, before.
bool AsksForWebSocket(const Headers& headers) { return iequals(FindHeader(headers, "Upgrade"), "websocket"); }

// The host and port of an http or https origin; nothing for other schemes (file://, app://).
std::optional<std::string_view> WebOriginAuthority(std::string_view origin) {
  const std::size_t sep = origin.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  const std::string_view scheme = origin.substr(0, sep);
  if (!iequals(scheme, "http") && !iequals(scheme, "https")) return std::nullopt;
  std::string_view authority = origin.substr(sep + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  const std::size_t at = authority.find('@');
  return at == std::string_view::npos ? authority : authority.substr(at + 1);
}

// A web page may reach the server from a loopback host, or from the host the request is addressed to:
// the page zorv serves itself, also on an address given with -host.
std::string OriginRefusal(std::string_view origin, std::string_view host, bool refuseNull) {
  if (origin.empty()) return "";
  if (origin == "null") return refuseNull ? "forbidden: origin null" : "";
  const std::optional<std::string_view> authority = WebOriginAuthority(origin);
  if (!authority || IsLoopbackHost(*authority) || (!host.empty() && iequals(*authority, host))) return "";
  return "forbidden: origin is not a loopback page";
}

}  // namespace

bool IsLoopbackHost(std::string_view host) {
  if (!host.empty() && host.front() == '[') {
    std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    std::string_view rest = host.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return false;
    return IsLoopbackAddressText(std::string(host.substr(1, close - 1)));
  }
  std::string_view name = host.substr(0, host.find(':'));
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (iequals(name, "localhost")) return true;
  return IsLoopbackAddressText(std::string(name));
}

std::string RefusalReason(std::string_view method, const Headers& headers, bool checkHost) {
  const std::string_view host = FindHeader(headers, "Host");
  if (checkHost && !host.empty() && !IsLoopbackHost(host)) return "forbidden: host is not a loopback name";
  // Browsers say so of every request a foreign page makes, even those no Origin names (images, links).
  if (iequals(FindHeader(headers, "Sec-Fetch-Site"), "cross-site")) return "forbidden: cross-site request";
  const std::string_view origin = FindHeader(headers, "Origin");
  if (method == "POST") return OriginRefusal(origin, host, true);
  // The handshake itself refuses the origin null, as it always did.
  if (AsksForWebSocket(headers)) return OriginRefusal(origin, host, false);
  return "";
}

}  // namespace http
