#include "http/guard.h"

#include <arpa/inet.h>
#include <strings.h>

namespace http {

namespace {

bool IsLoopbackAddress(const std::string& text) {
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, text.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace

bool IsLoopbackHost(std::string_view host) {
  if (!host.empty() && host.front() == '[') {
    std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    std::string_view rest = host.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return false;
    return IsLoopbackAddress(std::string(host.substr(1, close - 1)));
  }
  std::string_view name = host.substr(0, host.find(':'));
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (name.size() == 9 && strncasecmp(name.data(), "localhost", 9) == 0) return true;
  return IsLoopbackAddress(std::string(name));
}

std::string RefusalReason(std::string_view method, const Headers& headers, bool check_host) {
  if (check_host) {
    std::string_view host = FindHeader(headers, "Host");
    if (!host.empty() && !IsLoopbackHost(host)) return "forbidden: host is not a loopback name";
  }
  if (method != "POST") return "";
  std::string_view origin = FindHeader(headers, "Origin");
  if (origin.empty()) return "";
  if (origin == "null") return "forbidden: origin null";
  std::size_t sep = origin.find("://");
  if (sep == std::string_view::npos) return "";
  std::string_view scheme = origin.substr(0, sep);
  bool web = (scheme.size() == 4 && strncasecmp(scheme.data(), "http", 4) == 0) ||
             (scheme.size() == 5 && strncasecmp(scheme.data(), "https", 5) == 0);
  if (!web) return "";
  std::string_view authority = origin.substr(sep + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  authority = authority.substr(authority.find('@') == std::string_view::npos ? 0 : authority.find('@') + 1);
  if (!IsLoopbackHost(authority)) return "forbidden: origin is not a loopback page";
  return "";
}

}  // namespace http
