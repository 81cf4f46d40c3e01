#pragma once

#include <functional>
#include <string>
#include <string_view>

// The server side of the WebSocket opening handshake (protocol version 13): decides from an upgrade
// request whether to switch protocols and gives the exact reply to write on the connection. Pure
// functions; safe from any thread.
namespace http::websocket {

// Looks up a request header by name, matched without regard to case; "" when it is absent.
using HeaderLookup = std::function<std::string_view(std::string_view name)>;
// Decides whether the request's Origin header value ("" when absent) may open a WebSocket.
using OriginCheck = std::function<bool(std::string_view origin)>;

struct HandshakeRequest {
  std::string_view Method;
  std::string_view Target;  // the request URI
  HeaderLookup Header;
  bool Tls = false;
};

struct HandshakeReply {
  bool Accepted = false;  // the reply switches protocols; otherwise close the connection after it
  std::string Bytes;      // status line, header lines, empty line and body, ready to write
  std::string Protocol;   // the subprotocol agreed on, or empty
};

// The Origin test of the event channel: the value is present and parses as a request URI, so "null"
// and an empty value are refused.
bool OriginIsRequestURI(std::string_view origin);

// Tests the request's conditions in order and returns the reply of the first that fails, or the
// 101 reply when all hold.
HandshakeReply Handshake(const HandshakeRequest& request, const OriginCheck& originAllowed = OriginIsRequestURI);

// The Sec-WebSocket-Accept value for a client's key.
std::string AcceptValue(std::string_view key);

}  // namespace http::websocket
