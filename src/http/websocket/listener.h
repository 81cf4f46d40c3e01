#pragma once

#include <memory>
#include <string_view>

#include "base/error.h"

namespace http::websocket {

class Connection;

// What the application does with the WebSocket connections of a route. Calls for one connection come
// one at a time, on that connection's strand.
class Listener {
 public:
  virtual ~Listener() = default;
  // The handshake succeeded. Called before the peer sees the reply, so nothing sent from here on is missed.
  virtual void OnOpen(const std::shared_ptr<Connection>& connection) = 0;
  // A message arrived, taken as text whatever its frame type.
  virtual void OnMessage(const std::shared_ptr<Connection>& connection, std::string_view text) = 0;
  // The connection ended for reason; nothing more comes for it.
  virtual void OnClose(const std::shared_ptr<Connection>& connection, const base::Error& reason) = 0;
};

}  // namespace http::websocket
