#pragma once

#include <chrono>
#include <cstddef>

namespace http::websocket {

struct ConnectionLimits {
  // Messages waiting to be written. Events are ~80 bytes, so a stalled client costs at most ~0.7 MB,
  // while a burst of thousands of events to a busy but healthy client still fits.
  std::size_t QueueLength = 8192;
  std::chrono::milliseconds SendTimeout{10'000};  // how long the peer may accept nothing
};

}  // namespace http::websocket
