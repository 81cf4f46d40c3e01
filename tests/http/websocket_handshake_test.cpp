/*
 * Runs the server side of the WebSocket opening handshake without a socket. A header map becomes a
 * HandshakeRequest through RequestOf, Shake passes it to Handshake, and the tests compare the
 * acceptance flag, the chosen subprotocol and the exact reply bytes. Refusal cases start from one
 * valid request and alter headers, the method or the target, so that a reply can be traced to its
 * cause. The request looks headers up in the caller's map, so that map has to outlive the
 * Handshake call.
 */
#include "http/websocket/handshake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace http::websocket {
namespace {

// Header names of a request, matched without regard to case like the HTTP engine's lookup.
using Headers = std::map<std::string, std::string>;

std::string Lower(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF, which a plain char above 0x7f may be.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The keys must be in lower case: the lookup in RequestOf lowers the name it is asked for, not the
// stored one, so a key with capitals would not be found.
Headers ValidHeaders() {
  return {
      {"upgrade", "websocket"},        {"connection", "Upgrade"},  {"sec-websocket-key", "dGhlIHNhbXBsZSBub25jZQ=="},
      {"sec-websocket-version", "13"}, {"host", "127.0.0.1:8080"}, {"origin", "http://127.0.0.1:8080"}};
}

HandshakeRequest RequestOf(const Headers& headers, std::string_view method = "GET", std::string_view target = "/ws") {
  HandshakeRequest request;
  request.Method = method;
  request.Target = target;
  // Captures the map by reference and returns views into its strings, so headers must stay alive
  // and unchanged for as long as the request is used.
  request.Header = [&headers](std::string_view name) -> std::string_view {
    auto it = headers.find(Lower(std::string(name)));
    // An absent header and an empty one both give an empty view, so the handshake cannot tell them
    // apart; the missing and empty key cases below expect the same reply.
    return it == headers.end() ? std::string_view() : std::string_view(it->second);
  };
  return request;
}

// The request is used up inside this call, so a temporary map returned by With lives long enough.
HandshakeReply Shake(const Headers& headers, std::string_view method = "GET", std::string_view target = "/ws") {
  return Handshake(RequestOf(headers, method, target));
}

// The headers of a valid request with one header changed (nullopt: removed).
Headers With(const std::string& name, std::optional<std::string> value) {
  Headers headers = ValidHeaders();
  if (value) {
    // Also adds a header that the valid set lacks, such as sec-websocket-protocol.
    headers[name] = *value;
  } else {
    headers.erase(name);
  }
  return headers;
}

// Ends after the last fixed header without the blank line, so that a test can add a subprotocol
// header before closing the block.
constexpr std::string_view kSwitch =
    "HTTP/1.1 101 Switching Protocols\r\n"
    "Upgrade: websocket\r\n"
    "Connection: Upgrade\r\n"
    "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n";

TEST(WebsocketHandshake, AcceptValueOfTheSampleKey) {
  EXPECT_EQ(AcceptValue("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WebsocketHandshake, ValidRequestSwitchesProtocols) {
  HandshakeReply reply = Shake(ValidHeaders());
  EXPECT_TRUE(reply.Accepted);
  EXPECT_EQ(reply.Bytes, std::string(kSwitch) + "\r\n");
  EXPECT_EQ(reply.Protocol, "");
}

TEST(WebsocketHandshake, OneSubprotocolIsEchoed) {
  // The blanks around the value have to be trimmed in both the echoed header and reply.Protocol.
  HandshakeReply reply = Shake(With("sec-websocket-protocol", " chat "));
  EXPECT_TRUE(reply.Accepted);
  EXPECT_EQ(reply.Bytes, std::string(kSwitch) + "Sec-WebSocket-Protocol: chat\r\n\r\n");
  EXPECT_EQ(reply.Protocol, "chat");
}

TEST(WebsocketHandshake, RefusalsInOrderWithExactReplies) {
  // Both strings already hold the blank line, so text appended to them is the body. The version
  // refusals are written out in full because they carry an extra header before that line.
  const std::string badRequest = "HTTP/1.1 400 Bad Request\r\n\r\n";
  const std::string forbidden = "HTTP/1.1 403 Forbidden\r\n\r\n";
  struct Case {
    std::string Name;
    // The type is spelled out because a member named Headers, declared with the alias Headers,
    // would change the meaning of that name within the struct.
    std::map<std::string, std::string> Headers;
    std::string Method;
    std::string Target;
    std::string Reply;
  };
  const Case cases[] = {
      {"method", ValidHeaders(), "POST", "/ws", "HTTP/1.1 405 Method Not Allowed\r\n\r\nbad method"},
      {"no upgrade", With("upgrade", std::nullopt), "GET", "/ws", badRequest + "not websocket protocol"},
      {"wrong upgrade", With("upgrade", "h2c"), "GET", "/ws", badRequest + "not websocket protocol"},
      {"no connection", With("connection", std::nullopt), "GET", "/ws", badRequest + "not websocket protocol"},
      {"connection without upgrade", With("connection", "keep-alive"), "GET", "/ws",
       badRequest + "not websocket protocol"},
      {"no key", With("sec-websocket-key", std::nullopt), "GET", "/ws", badRequest + "mismatch challenge/response"},
      {"empty key", With("sec-websocket-key", ""), "GET", "/ws", badRequest + "mismatch challenge/response"},
      {"version 8", With("sec-websocket-version", "8"), "GET", "/ws",
       "HTTP/1.1 400 Bad Request\r\nSec-WebSocket-Version: 13\r\n\r\nmissing or bad WebSocket Version"},
      {"no version", With("sec-websocket-version", std::nullopt), "GET", "/ws",
       "HTTP/1.1 400 Bad Request\r\nSec-WebSocket-Version: 13\r\n\r\nmissing or bad WebSocket Version"},
      {"no host", With("host", std::nullopt), "GET", "/ws", badRequest + "parse \"ws:///ws\": missing host"},
      {"bad host", With("host", "a b"), "GET", "/ws",
       badRequest + "parse \"ws://a b/ws\": invalid character \" \" in host name"},
      {"bad port", With("host", "localhost:80x"), "GET", "/ws",
       badRequest + "parse \"ws://localhost:80x/ws\": invalid port \":80x\" after host"},
      {"bad escape in uri", ValidHeaders(), "GET", "/ws%zz",
       badRequest + "parse \"ws://127.0.0.1:8080/ws%zz\": invalid URL escape \"%zz\""},
      {"uri without slash", ValidHeaders(), "GET", "ws",
       badRequest + "parse \"ws://127.0.0.1:8080ws\": invalid URI for request"},
      {"no origin", With("origin", std::nullopt), "GET", "/ws", forbidden},
      {"null origin", With("origin", "null"), "GET", "/ws", forbidden},
      {"empty origin", With("origin", ""), "GET", "/ws", forbidden},
      {"two subprotocols", With("sec-websocket-protocol", "chat, superchat"), "GET", "/ws", badRequest},
      // Earlier conditions decide before later ones.
      {"origin before subprotocols",
       [] {
         // Either header alone would be refused, the origin with 403 and the subprotocols with
         // 400; getting 403 shows that the origin is decided first.
         Headers h = With("origin", "null");
         h["sec-websocket-protocol"] = "a,b";
         return h;
       }(),
       "GET", "/ws", forbidden},
  };
  for (const Case& c : cases) {
    HandshakeReply reply = Shake(c.Headers, c.Method, c.Target);
    EXPECT_FALSE(reply.Accepted) << c.Name;
    EXPECT_EQ(reply.Bytes, c.Reply) << c.Name;
  }
}

TEST(WebsocketHandshake, AcceptedRequestVariants) {
  const std::pair<std::string, std::string> cases[] = {
      {"origin", "http://localhost:8080"},   {"origin", "app://"},     {"origin", "file://"},  {"origin", "/relative"},
      {"connection", "keep-alive, Upgrade"}, {"upgrade", "WebSocket"}, {"host", "[::1]:8080"},
  };
  for (const auto& [name, value] : cases) EXPECT_TRUE(Shake(With(name, value)).Accepted) << name << ": " << value;
}

TEST(WebsocketHandshake, TlsConnectionsAreCheckedAsWss) {
  // Kept in a variable because the request still refers to it after RequestOf returns. The bad
  // host makes the reply quote the URI, which is how the wss scheme becomes visible.
  const Headers headers = With("host", "a b");
  HandshakeRequest request = RequestOf(headers);
  request.Tls = true;
  EXPECT_EQ(Handshake(request).Bytes,
            "HTTP/1.1 400 Bad Request\r\n\r\nparse \"wss://a b/ws\": invalid character \" \" in host name");
}

TEST(WebsocketHandshake, OriginCheckIsTheCallers) {
  const Headers headers = ValidHeaders();
  std::string seen;
  // The request is valid otherwise, so the 403 can only come from the callback's false; seen shows
  // that it was given the header value unchanged.
  HandshakeReply reply = Handshake(RequestOf(headers), [&seen](std::string_view origin) {
    seen = origin;
    return false;
  });
  EXPECT_EQ(seen, "http://127.0.0.1:8080");
  EXPECT_EQ(reply.Bytes, "HTTP/1.1 403 Forbidden\r\n\r\n");
}

}  // namespace
}  // namespace http::websocket
