/*
 * Decides whether a request target or a full URL is well formed, scanning it without decoding
 * anything. CheckRequestURI runs Check, which cuts the text into scheme, authority and path and
 * hands the pieces to narrower checkers; the first non-empty Fault stops the work and is wrapped
 * together with the quoted text. CheckLocation joins its three parts and sends the result down the
 * same path, after two tests that could no longer be made on the joined text.
 */
#include "http/websocket/request_uri.h"

#include <string>

#include "base/format.h"
#include "base/text.h"

namespace http {

namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The cast matters where char is signed: a byte such as 0xC3 would be negative there and count as
// below 0x20.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }
bool IsNonAscii(char c) { return static_cast<unsigned char>(c) >= 0x80; }
bool IsOneOf(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// Why text is not a URI, or the empty text.
using Fault = std::string;

Fault CheckEscapes(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    // Both digits must lie inside the text, so "%4" at the end fails before anything past it is
    // read; substr then quotes just what is left.
    if (i + 2 >= text.size() || base::HexDigitValue(text[i + 1]) < 0 || base::HexDigitValue(text[i + 2]) < 0) {
      return "invalid URL escape " + base::Quote(text.substr(i, 3));
    }
    i += 2;
  }
  return {};
}

Fault CheckUserinfo(std::string_view userinfo) {
  for (char c : userinfo) {
    if (!IsAlpha(c) && !IsDigit(c) && !IsOneOf(c, "-._:~!$&'()*+,;=%@")) return "invalid userinfo";
  }
  return {};
}

// A port part is empty or ":" followed by digits.
bool IsPort(std::string_view port) {
  if (port.empty()) return true;
  if (port[0] != ':') return false;
  for (char c : port.substr(1)) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// Host names: unreserved and sub-delimiter characters, percent escapes, and any non-ASCII byte.
Fault CheckHostName(std::string_view name) {
  for (char c : name) {
    if (IsAlpha(c) || IsDigit(c) || IsNonAscii(c) || IsOneOf(c, "-._~!$&'()*+,;=:[]%")) continue;
    return "invalid character " + base::Quote(std::string_view(&c, 1)) + " in host name";
  }
  return CheckEscapes(name);
}

Fault CheckHost(std::string_view host) {
  std::size_t portStart = host.rfind(':');
  // Colons inside brackets belong to the name: "[a:b]:80" has the port ":80", while splitting
  // "[a:b]" at its last colon would give the port ":b]".
  if (!host.empty() && host[0] == '[') {
    std::size_t close = host.find(']');
    if (close == std::string_view::npos) return "missing ']' in host";
    portStart = close + 1;
  } else if (portStart == std::string_view::npos) {
    portStart = host.size();
  }
  std::string_view port = host.substr(portStart);
  if (!IsPort(port)) return "invalid port " + base::Quote(port) + " after host";
  return CheckHostName(host.substr(0, portStart));
}

Fault CheckAuthority(std::string_view authority) {
  // The last "@" separates, so "a@b@h" splits into userinfo "a@b", which CheckUserinfo accepts,
  // and host "h".
  std::size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return CheckHost(authority);
  if (Fault fault = CheckUserinfo(authority.substr(0, at)); !fault.empty()) return fault;
  return CheckHost(authority.substr(at + 1));
}

// The scheme's length without its ":", 0 when text has none. A leading ":" is a fault.
std::size_t SchemeLength(std::string_view text, Fault& fault) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (IsAlpha(c)) continue;
    if (IsDigit(c) || c == '+' || c == '-' || c == '.') {
      if (i == 0) return 0;
      continue;
    }
    if (c == ':' && i == 0) fault = "missing protocol scheme";
    // A colon ends a scheme only when scheme characters alone precede it: "ws:x" gives 2, "/a:b"
    // stops at its slash and gives 0.
    return c == ':' ? i : 0;
  }
  return 0;
}

Fault Check(std::string_view text) {
  for (char c : text) {
    if (IsControl(c)) return "invalid control character in URL";
  }
  if (text.empty()) return "empty url";
  Fault fault;
  std::size_t schemeLength = SchemeLength(text, fault);
  if (!fault.empty()) return fault;
  std::string_view rest = text.substr(schemeLength == 0 ? 0 : schemeLength + 1);
  // Cut before the authority is looked for, so a "/" or "%" in the query has no effect. Control
  // characters in the query were already refused above.
  rest = rest.substr(0, rest.find('?'));
  if (rest.empty() || rest[0] != '/') {
    // With a scheme, a rest such as "chat" in "ws:chat" is accepted without further checks; "chat"
    // alone is refused.
    return schemeLength == 0 ? "invalid URI for request" : Fault();
  }
  // Without a scheme, a leading "//" is simply part of the path.
  if (schemeLength != 0 && rest.starts_with("//")) {
    rest.remove_prefix(2);
    std::size_t slash = rest.find('/');
    if (Fault authority = CheckAuthority(rest.substr(0, slash)); !authority.empty()) return authority;
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  return CheckEscapes(rest);
}

base::Error ParseError(std::string_view text, const Fault& fault) {
  return base::Error::New("parse " + base::Quote(text) + ": " + fault);
}

}  // namespace

base::Error CheckRequestURI(std::string_view text) {
  Fault fault = Check(text);
  return fault.empty() ? base::Error() : ParseError(text, fault);
}

base::Error CheckLocation(std::string_view scheme, std::string_view host, std::string_view uri) {
  std::string url = base::Format("%v://%v%v", scheme, host, uri);
  // CheckHost accepts an empty host, so it has to be refused here.
  if (host.empty()) return ParseError(url, "missing host");
  // Tested before joining: host "h" and uri "x" would run together into the host name "hx" and
  // pass.
  if (!uri.starts_with("/")) return ParseError(url, "invalid URI for request");
  return CheckRequestURI(url);
}

}  // namespace http
