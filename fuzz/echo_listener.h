#pragma once

#include <memory>
#include <string_view>

#include "http/websocket/connection.h"

// The fuzz targets' WebSocket listener: answers "." with "." as the event channel does, and ignores the rest.
class EchoListener final : public http::websocket::Listener {
 public:
  void OnOpen(const std::shared_ptr<http::websocket::Connection>&) override {}
  void OnMessage(const std::shared_ptr<http::websocket::Connection>& connection, std::string_view text) override {
    if (text == ".") connection->Send(".");
  }
  void OnClose(const std::shared_ptr<http::websocket::Connection>&, const base::Error&) override {}
};
