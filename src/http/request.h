#pragma once

#include <string>

#include "http/answer.h"

namespace http {

// What the engine read of one request.
struct Request {
  std::string Method;
  std::string Target;  // as received
  std::string Path;    // percent-decoded, without the query
  std::string Query;
  http::Headers Headers;
  std::string Body;
  std::string Remote;             // "ip:port" of the peer
  bool RemoteIsLoopback = false;  // the peer is on this machine
  int Version = 11;               // 10 for HTTP/1.0, 11 for HTTP/1.1
};

}  // namespace http
