#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "http/context.h"
#include "task/task_manager.h"

namespace http::websocket {
class Connection;
}

// The push channel to the front ends: every connection opened on GET "/ws" gets one JSON message per
// compression event, and its keep-alive "." answered.
namespace web {

// An event's data: texts and integers by key, written in ascending key order.
using PayloadMap = std::map<std::string, std::variant<std::string, int64_t>>;

// The envelope of every event message: {"kind":...,"payload":{...}}.
struct Msg {
  std::string Kind;
  PayloadMap Payload;

  std::string JSON() const;
};

// The payload's plain text form for the log: map[key:value key:value].
std::string PayloadText(const PayloadMap& payload);

// The open WebSocket connections. Any thread may add, remove or take the members.
class ClientSet {
 public:
  using Client = std::shared_ptr<http::websocket::Connection>;
  void Add(const Client& client);
  void Remove(const Client& client);
  std::vector<Client> Members() const;

 private:
  mutable std::mutex mu_;
  std::vector<Client> members_;  // guarded by mu
};

ClientSet& Clients();

// GET "/ws": hands the request to the WebSocket layer, which joins every accepted connection to clients
// and answers its keep-alive "." until the connection ends.
void WebSocketAPI(http::Context& ctx);

// Logs the event and queues it for every connected client; returns at once, whatever the clients do.
void Broadcast(const std::string& kind, const PayloadMap& payload);

// The task manager's hooks, called on the worker that compressed the image.
void OnCompressStart(const task::ImagePtr& image);
void OnCompressSuccess(const task::ImagePtr& image);
void OnCompressFailed(const task::ImagePtr& image, const util::Error& err);

}  // namespace web
