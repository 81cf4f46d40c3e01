#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Raw HTTP to a server on this machine, for tests that talk to one.
namespace testing_support {

// A TCP port on 127.0.0.1 that was free a moment ago.
int FreePort();

// A connection to 127.0.0.1:port with a receive time-out of 10 s; -1 when none could be made.
int ConnectLoopback(int port);

struct HTTPResponse {
  int Status = 0;
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string Body;
  // The first header called name, letter case ignored; "" if absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

// Sends bytes to 127.0.0.1:port, half-closes, and returns all bytes read until the server closes (or
// 10 s pass).
std::string RawExchange(int port, const std::string& bytes);
// What a connection that stays open on the client's side got: every byte read, and whether the server
// closed it (rather than 10 s passing without a byte).
struct RawAnswers {
  std::string Bytes;
  bool Closed = false;
};
// Sends bytes to 127.0.0.1:port without closing either side, and reads until the server closes.
RawAnswers RawExchangeKeepingOpen(int port, const std::string& bytes);
// Parses one answer from the start of raw; the body is what follows the head, up to Content-Length.
HTTPResponse ParseResponse(const std::string& raw);
// One request with "Connection: close" and a Host of 127.0.0.1:port unless headers give one.
HTTPResponse Request(int port, const std::string& method, const std::string& target, const std::string& body = "",
                     const std::vector<std::pair<std::string, std::string>>& headers = {});

}  // namespace testing_support
