#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "http/websocket/connection_limits.h"

namespace http {

// What a server allows a connection; tests shorten the time-outs.
struct Limits {
  std::chrono::milliseconds HeadTimeout{30'000};    // for the whole request head
  std::chrono::milliseconds BodyTimeout{30'000};    // for each step of progress in the body
  std::chrono::milliseconds IdleTimeout{120'000};   // between requests of a kept-alive connection
  std::chrono::milliseconds AnswerTimeout{30'000};  // for each step of progress in the answer
  std::size_t MaxConnections = 10'000;              // at the cap, the oldest idle one is closed
  std::size_t HeadLimit = 1 << 20;
  uint64_t BodyLimit = 64ull << 20;
  websocket::ConnectionLimits Websocket;
};

}  // namespace http
