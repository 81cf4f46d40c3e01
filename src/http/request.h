#pragma once

#include <string>

#include "http/answer.h"

namespace http {

// What the engine read of one request.
struct Request {
  std::string method;
  std::string target;  // as received
  std::string path;    // percent-decoded, without the query
  std::string query;
  Headers headers;
  std::string body;
  std::string remote;  // "ip:port" of the peer
  int version = 11;    // 10 for HTTP/1.0, 11 for HTTP/1.1
};

}  // namespace http
