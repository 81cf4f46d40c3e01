/*
 * Answers a WebSocket upgrade request with ready-made reply bytes. Handshake runs its tests in a
 * fixed order and the first failure decides the status and body; only when all pass does Switch
 * build the 101 reply. Nothing is written or closed here: the caller sends the bytes and acts on
 * Accepted.
 */
#include "http/websocket/handshake.h"

#include <vector>

#include "http/websocket/request_uri.h"
#include "platform/digest.h"
#include "base/text.h"

namespace http::websocket {

namespace {

// The requested subprotocols: the header split at commas, each part trimmed.
std::vector<std::string> Subprotocols(std::string_view header) {
  std::vector<std::string> protocols;
  header = base::TrimBlanks(header);
  if (header.empty()) return protocols;
  for (;;) {
    std::size_t comma = header.find(',');
    // "a, b" gives "a" and "b". A trailing comma, as in "a,", adds an empty second entry, which
    // counts as an offer in Handshake.
    protocols.emplace_back(base::TrimBlanks(header.substr(0, comma)));
    if (comma == std::string_view::npos) return protocols;
    header.remove_prefix(comma + 1);
  }
}

HandshakeReply Refusal(std::string_view status, std::string_view extraLines, std::string_view body) {
  std::string bytes = "HTTP/1.1 ";
  bytes += status;
  bytes += "\r\n";
  // Each extra line must bring its own line end, because the one added next is the empty line that
  // closes the header.
  bytes += extraLines;
  bytes += "\r\n";
  bytes += body;
  return {false, std::move(bytes), {}};
}

HandshakeReply BadRequest(std::string_view body) { return Refusal("400 Bad Request", "", body); }

HandshakeReply Switch(std::string_view key, std::string protocol) {
  std::string bytes = "HTTP/1.1 101 Switching Protocols\r\n";
  bytes += "Upgrade: websocket\r\n";
  bytes += "Connection: Upgrade\r\n";
  bytes += "Sec-WebSocket-Accept: " + AcceptValue(key) + "\r\n";
  if (!protocol.empty()) bytes += "Sec-WebSocket-Protocol: " + protocol + "\r\n";
  bytes += "\r\n";
  return {true, std::move(bytes), std::move(protocol)};
}

}  // namespace

bool OriginIsRequestURI(std::string_view origin) { return CheckRequestURI(origin).Ok(); }

HandshakeReply Handshake(const HandshakeRequest& request, const OriginCheck& originAllowed) {
  const HeaderLookup& header = request.Header;
  if (request.Method != "GET") return Refusal("405 Method Not Allowed", "", "bad method");
  // Upgrade must match as a whole, but Connection may be a list such as "keep-alive, Upgrade", so
  // it is only searched.
  if (base::AsciiLower(header("Upgrade")) != "websocket" ||
      base::AsciiLower(header("Connection")).find("upgrade") == std::string::npos) {
    return BadRequest("not websocket protocol");
  }
  std::string_view key = header("Sec-WebSocket-Key");
  if (key.empty()) return BadRequest("mismatch challenge/response");
  if (header("Sec-WebSocket-Version") != "13") {
    return Refusal("400 Bad Request", "Sec-WebSocket-Version: 13\r\n", "missing or bad WebSocket Version");
  }
  if (base::Error err = CheckLocation(request.Tls ? "wss" : "ws", header("Host"), request.Target)) {
    return BadRequest(err.Message());
  }
  std::vector<std::string> protocols = Subprotocols(header("Sec-WebSocket-Protocol"));
  if (!originAllowed(header("Origin"))) return Refusal("403 Forbidden", "", "");
  // No choice is made among several subprotocols: a single one is echoed back, more are refused.
  // The origin is tested earlier, so a refused origin gets 403 whatever it offers.
  if (protocols.size() > 1) return BadRequest("");
  return Switch(key, protocols.empty() ? std::string() : protocols.front());
}

std::string AcceptValue(std::string_view key) {
  // Fixed by the WebSocket standard; clients compute the same value and reject the reply if it
  // differs. The key is hashed as the text received, without decoding its Base64.
  constexpr std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  const std::string input = std::string(key) + std::string(kGuid);
  return platform::Base64(platform::SHA1(input));
}

}  // namespace http::websocket
