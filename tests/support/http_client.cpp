/*
 * Speaks HTTP/1.1 over plain sockets to a server on the loopback address, giving tests control
 * over the exact bytes. Request builds the text, Exchange sends it and reads until the connection
 * ends, and ParseResponse splits the result into status, headers and body. Every exchange uses a
 * new connection, and reading relies on the server closing it or on the receive time-out.
 */
#include "support/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace testing_support {
int ConnectLoopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  // The limit applies to each receive, not to the whole exchange: a server that keeps sending can
  // take longer.
  timeval tv{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port is left at zero, which lets the system choose one; getsockname then tells which. Once
  // the socket is closed, another process may take the port.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("no free port");
  ::close(fd);
  return ntohs(addr.sin_port);
}

std::string HTTPResponse::Header(std::string_view name) const {
  for (const auto& [key, value] : Headers)
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
  return "";
}

// Tells a missing header from one with an empty value; Header returns "" for both.
bool HTTPResponse::HasHeader(std::string_view name) const {
  for (const auto& [key, value] : Headers)
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return true;
  return false;
}

namespace {

enum class AfterSending { HalfClose, KeepOpen };

RawAnswers Exchange(int port, const std::string& bytes, AfterSending after) {
  RawAnswers answers;
  int fd = ConnectLoopback(port);
  if (fd < 0) return answers;
  for (std::size_t sent = 0; sent < bytes.size();) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed connection
    // into an error instead of a SIGPIPE that would end the test program.
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    // A failed send still goes on to the reading, since the server may have answered before it
    // closed.
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  // Half-close: the server sees the end of what we send and closes after its answers.
  if (after == AfterSending::HalfClose) ::shutdown(fd, SHUT_WR);
  char buffer[65536];
  ssize_t n;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answers.Bytes.append(buffer, static_cast<std::size_t>(n));
  // Zero is an orderly close and ECONNRESET an abrupt one; a time-out leaves another errno and
  // Closed false. This must be read before close, which may change errno.
  answers.Closed = n == 0 || errno == ECONNRESET;
  ::close(fd);
  return answers;
}

}  // namespace

std::string RawExchange(int port, const std::string& bytes) {
  return Exchange(port, bytes, AfterSending::HalfClose).Bytes;
}

RawAnswers RawExchangeKeepingOpen(int port, const std::string& bytes) {
  return Exchange(port, bytes, AfterSending::KeepOpen);
}

HTTPResponse ParseResponse(const std::string& raw) {
  HTTPResponse r;
  std::size_t headEnd = raw.find("\r\n\r\n");
  // "HTTP/1.1 200" is 12 characters long, with the status from offset 9. Anything shorter or
  // without a full head gives Status 0.
  if (raw.size() < 12 || headEnd == std::string::npos) return r;
  r.Status = std::atoi(raw.c_str() + 9);
  // Skips the status line. With no headers this lands beyond headEnd and the loop does not run.
  std::size_t line = raw.find("\r\n") + 2;
  while (line < headEnd) {
    std::size_t end = raw.find("\r\n", line);
    std::string text = raw.substr(line, end - line);
    std::size_t colon = text.find(':');
    std::size_t value = text.find_first_not_of(' ', colon + 1);
    r.Headers.emplace_back(text.substr(0, colon), value == std::string::npos ? "" : text.substr(value));
    line = end + 2;
  }
  r.Body = raw.substr(headEnd + 4);
  // Cuts what exceeds the stated length: with Content-Length 5, "hello!!" becomes "hello". A body
  // that is too short stays short, so a test can notice it.
  if (r.HasHeader("Content-Length"))
    r.Body.resize(std::min<std::size_t>(r.Body.size(), std::stoull(r.Header("Content-Length"))));
  return r;
}

HTTPResponse Request(int port, const std::string& method, const std::string& target, const std::string& body,
                     const std::vector<std::pair<std::string, std::string>>& headers) {
  std::string raw = method + " " + target + " HTTP/1.1\r\n";
  bool hasHost = false;
  for (const auto& [name, value] : headers) {
    hasHost |= strcasecmp(name.c_str(), "Host") == 0;
    raw += name + ": " + value + "\r\n";
  }
  if (!hasHost) raw += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  // Both headers are added whatever the caller passes, so giving either in headers would send it
  // twice. "Connection: close" has the server end the exchange.
  raw += "Connection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  return ParseResponse(RawExchange(port, raw));
}

}  // namespace testing_support
