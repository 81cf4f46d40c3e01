#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "http/websocket/connection_limits.h"

namespace http {

// What a server allows a connection; tests shorten the time-outs.
struct Limits {
  std::chrono::milliseconds head_timeout{30'000};    // for the whole request head
  std::chrono::milliseconds body_timeout{30'000};    // for each step of progress in the body
  std::chrono::milliseconds idle_timeout{120'000};   // between requests of a kept-alive connection
  std::chrono::milliseconds answer_timeout{30'000};  // for each step of progress in the answer
  std::size_t max_connections = 10'000;              // at the cap, the oldest idle one is closed
  std::size_t head_limit = 1 << 20;
  uint64_t body_limit = 64ull << 20;
  websocket::ConnectionLimits websocket;
};

}  // namespace http
