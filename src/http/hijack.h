#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <string>

#include "http/context.h"

// Taking a connection over, for protocols that leave HTTP behind (the WebSocket on GET "/ws"):
//
//   void Upgrade(http::Context& ctx) {
//     http::HijackedConnection conn = ctx.Hijack();
//     ... write the handshake answer on conn.socket, then read and write frames ...
//   }
//
// The handler keeps the connection, on the connection's own thread, for as long as it runs; it may move
// the socket out. Nothing more is written by the engine for this request. When the handler returns, the
// engine closes what is left of the connection and only then writes the request log line: status 200
// and the whole life of the connection as its duration.
namespace http {

struct HijackedConnection {
  boost::asio::ip::tcp::socket& socket;  // connected and blocking; the engine's until moved out
  std::string remote;                    // the peer as "ip:port"
  std::string buffered;                  // bytes the engine had read past the request head
};

}  // namespace http
