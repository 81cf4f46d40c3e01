#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace http {

// One request as the request log shows it.
struct RequestLogEntry {
  std::chrono::system_clock::time_point End;
  int Status = 200;
  std::chrono::nanoseconds Latency{0};
  std::string Client;
  std::string Method;
  std::string Path;
  std::vector<std::string> Errors;
};

// The whole log text of a request: its line and one "Error #NN: text" line per recorded error.
std::string FormatRequestLog(const RequestLogEntry& entry, bool colours);

// Whether the request log is coloured: as the application log on standard output is.
bool RequestLogColours();

// The client's address: the first X-Forwarded-For entry, else X-Real-Ip, else the host of remote
// ("ip:port"), each trimmed; "" when none gives one.
std::string ClientAddress(std::string_view forwardedFor, std::string_view realIP, std::string_view remote);

}  // namespace http
