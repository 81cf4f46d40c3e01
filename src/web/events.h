#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "http/context.h"
#include "http/websocket/connection.h"
#include "task/task_manager.h"
#include "base/mutex.h"

// The push channel to the front ends: every connection opened on GET "/ws" gets one JSON message per
// compression event, and its keep-alive "." answered.
namespace web {

// An event's data: texts, integers and decimals by key, written in ascending key order.
using PayloadValue = std::variant<std::string, int64_t, double>;
using PayloadMap = std::map<std::string, PayloadValue>;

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
  mutable base::Mutex mu_;
  std::vector<Client> members_ GUARDED_BY(mu_);
};

// The event channel's side of every connection: a connection is among the clients from before the peer
// sees the handshake's reply, so it gets every event broadcast after that, until it ends. Connections
// keep the channel alive while they last. Any thread.
class EventChannel final : public http::websocket::Listener {
 public:
  // Logs the event and queues it for every connected client; returns at once, whatever the clients do.
  void Broadcast(const std::string& kind, const PayloadMap& payload);
  // The task manager's hooks: COMPRESS_START, COMPRESS_SUCCESS and COMPRESS_FAILED broadcast on the
  // worker that compressed the image. They use the channel, which must outlive the manager's workers.
  task::Hooks CompressionHooks();
  // The connections open now.
  std::vector<ClientSet::Client> Clients() const { return clients_.Members(); }

  void OnOpen(const ClientSet::Client& client) override;
  void OnMessage(const ClientSet::Client& client, std::string_view text) override;
  void OnClose(const ClientSet::Client& client, const base::Error& reason) override;

 private:
  ClientSet clients_;
};

// GET "/ws": hands the request to the WebSocket layer, which joins every accepted connection to the
// channel's clients and answers its keep-alive "." until the connection ends.
void WebSocketAPI(const std::shared_ptr<EventChannel>& channel, http::Context& ctx);

}  // namespace web
