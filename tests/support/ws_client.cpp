/*
 * Speaks just enough WebSocket over a TCP socket to drive a server from a test. The constructor
 * connects, Handshake or Open sends the upgrade request, and after a 101 reply SendFrame and
 * ReadFrame exchange frames. Replies and frames are read through Fill, which gathers bytes in
 * buffer_ until enough are there or a deadline passes. Bytes beyond what one call takes stay in
 * buffer_ for the next.
 */
#include "support/ws_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace testing_support {

WsClient::WsClient(int port, int receiveBuffer) : port_(port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  // Set before connecting, so that the size already counts when the connection negotiates its
  // receive window.
  if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    throw std::runtime_error("connect: " + std::string(std::strerror(errno)));
}

WsClient::~WsClient() { Close(); }

void WsClient::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void WsClient::SendRaw(const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // would end the test program. An error stops the sending silently, and the test notices
    // through what it reads next.
    ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

std::string WsClient::Handshake(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::pair<std::string, std::string>> headers = {
      {"Host", "127.0.0.1:" + std::to_string(port_)},    {"Upgrade", "websocket"},        {"Connection", "Upgrade"},
      {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}, {"Sec-WebSocket-Version", "13"},
  };
  for (const auto& [name, value] : extra) {
    bool replaced = false;
    // Names are compared exactly, so "Host" replaces the default while "host" is sent as a second
    // header.
    for (auto& header : headers)
      if (header.first == name) header.second = value, replaced = true;
    if (!replaced) headers.emplace_back(name, value);
  }
  std::string request = "GET /ws HTTP/1.1\r\n";
  for (const auto& [name, value] : headers)
    if (!value.empty()) request += name + ": " + value + "\r\n";
  SendRaw(request + "\r\n");
  // The reply has no length: read the head, then whatever body follows before the server pauses.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::size_t end;
  // Asking for one byte more than is held makes Fill receive at least once per round.
  while ((end = buffer_.find("\r\n\r\n")) == std::string::npos)
    if (!Fill(buffer_.size() + 1, deadline)) break;
  if (end == std::string::npos) return std::exchange(buffer_, {});
  std::string head = buffer_.substr(0, end + 4);
  // Frames that arrived together with the head stay buffered for ReadFrame.
  buffer_.erase(0, end + 4);
  if (head.rfind("HTTP/1.1 101", 0) == 0) return head;
  Fill(1, std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
  return head + std::exchange(buffer_, {});
}

bool WsClient::Open() {
  return Handshake({{"Origin", "http://localhost"}}).rfind("HTTP/1.1 101 Switching Protocols\r\n", 0) == 0;
}

void WsClient::SendFrame(uint8_t opcode, const std::string& payload, bool masked) {
  // 0x80 marks the final fragment, so a text frame (opcode 0x1) starts with 0x81.
  std::string frame(1, static_cast<char>(0x80 | opcode));
  const uint8_t maskBit = masked ? 0x80 : 0;
  // Lengths up to 125 fit in the second byte; 126 and 127 announce 2 or 8 length bytes, highest
  // first. A payload of 300 gives 126, 0x01, 0x2C.
  if (payload.size() < 126) {
    frame += static_cast<char>(maskBit | payload.size());
  } else if (payload.size() <= 0xFFFF) {
    frame += static_cast<char>(maskBit | 126);
    frame += static_cast<char>(payload.size() >> 8);
    frame += static_cast<char>(payload.size() & 0xFF);
  } else {
    frame += static_cast<char>(maskBit | 127);
    for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((payload.size() >> shift) & 0xFF);
  }
  const char mask[4] = {0x12, 0x34, 0x56, 0x78};
  std::string body = payload;
  if (masked) {
    frame.append(mask, 4);
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(body[i] ^ mask[i % 4]);
  }
  SendRaw(frame + body);
}

// Returns true at once when enough is buffered. On false, whatever did arrive stays in buffer_.
bool WsClient::Fill(std::size_t want, std::chrono::steady_clock::time_point deadline) {
  while (buffer_.size() < want) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char chunk[65536];
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<WsFrame> WsClient::ReadFrame(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  if (!Fill(2, deadline)) return std::nullopt;
  std::size_t header = 2;
  uint64_t length = static_cast<uint8_t>(buffer_[1]) & 0x7F;
  const std::size_t extra = length == 126 ? 2 : length == 127 ? 8 : 0;
  if (!Fill(header + extra, deadline)) return std::nullopt;
  if (extra) {
    length = 0;
    for (std::size_t i = 0; i < extra; ++i) length = (length << 8) | static_cast<uint8_t>(buffer_[2 + i]);
    header += extra;
  }
  if (!Fill(header + length, deadline)) return std::nullopt;
  WsFrame frame{static_cast<uint8_t>(buffer_[0] & 0x0F), buffer_.substr(header, length)};
  // Only a complete frame is taken out, so after a timeout a later call resumes with the same
  // partial frame.
  buffer_.erase(0, header + length);
  return frame;
}

bool WsClient::ClosedByServer(std::chrono::milliseconds timeout) {
  // Unread bytes mean that the server did send something more.
  if (!buffer_.empty()) return false;
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
  char byte;
  return ::recv(fd_, &byte, 1, 0) == 0;
}

}  // namespace testing_support
