/*
 * Turns compression events into JSON messages and queues them on every open WebSocket connection.
 * The hooks handed to the task manager call Broadcast, which logs the event, takes a copy of the
 * client list and sends one encoded message to each member. OnOpen and OnClose keep that list
 * current. Its mutex is the only lock taken here, held just while the list is read or changed,
 * never while sending.
 */
#include "web/events.h"

#include <algorithm>

#include "http/json.h"
#include "http/websocket/connection.h"
#include "http/websocket/errors.h"
#include "log/log.h"

namespace web {

namespace {

std::string ValueText(const PayloadValue& value) {
  return std::visit([](const auto& v) { return base::ToText(v); }, value);
}

http::JSONValue ValueJSON(const PayloadValue& value) {
  return std::visit([](const auto& v) { return http::JSONValue(v); }, value);
}

}  // namespace

std::string Msg::JSON() const {
  http::JSONValue::Map payload;
  for (const auto& [key, value] : Payload) payload.emplace(key, ValueJSON(value));
  return http::JSONValue(http::JSONValue::Record{{"kind", Kind}, {"payload", std::move(payload)}}).Encode();
}

// The pairs follow the map's key order, not the order they were given in: id "a" with
// compressed_size 10 gives "map[compressed_size:10 id:a]".
std::string PayloadText(const PayloadMap& payload) {
  std::string text = "map[";
  for (auto it = payload.begin(); it != payload.end(); ++it) {
    if (it != payload.begin()) text += ' ';
    text += it->first + ":" + ValueText(it->second);
  }
  return text + "]";
}

void ClientSet::Add(const Client& client) {
  base::MutexLock lock(mu_);
  members_.push_back(client);
}

void ClientSet::Remove(const Client& client) {
  base::MutexLock lock(mu_);
  std::erase(members_, client);
}

// Returns a copy, so a caller can walk the list without the lock while other threads add or remove
// clients.
std::vector<ClientSet::Client> ClientSet::Members() const {
  base::MutexLock lock(mu_);
  return members_;
}

void EventChannel::OnOpen(const ClientSet::Client& client) {
  logging::Info("[ws] +++ %v", client->RemoteAddress());
  clients_.Add(client);
}

void EventChannel::OnMessage(const ClientSet::Client& client, std::string_view text) {
  if (text == ".") client->Send(".");
}

void EventChannel::OnClose(const ClientSet::Client& client, const base::Error& reason) {
  if (http::websocket::IsOrdinaryEnd(reason)) {
    logging::Debug("[ws] !!! %v", reason);
  } else {
    logging::Error("[ws] !!! %v", reason);
  }
  clients_.Remove(client);
  logging::Info("[ws] xxx %v", client->RemoteAddress());
}

void EventChannel::Broadcast(const std::string& kind, const PayloadMap& payload) {
  logging::Info("[ws] ))) %v %v", kind, PayloadText(payload));
  const std::vector<ClientSet::Client> members = clients_.Members();
  // The event is logged even with nobody connected, but its JSON is encoded only for clients, and
  // once for all of them.
  if (members.empty()) return;
  const http::websocket::Message message = http::websocket::TextMessage(Msg{kind, payload}.JSON());
  for (const ClientSet::Client& client : members) client->Send(message);
}

task::Hooks EventChannel::CompressionHooks() {
  return {
      .OnCompressStart =
          [this](const task::ImagePtr& image) {
            Broadcast("COMPRESS_START", {{"id", image->ID()}});
          },
      .OnCompressSuccess =
          [this](const task::ImagePtr& image) {
            // One snapshot supplies both size and score, so the two belong to the same state of
            // the image.
            const std::shared_ptr<const task::TaskImage::View> view = image->Snapshot();
            PayloadMap payload{{"id", image->ID()}, {"compressed_size", view->CompressedSize}};
            // An image without a score gets no "score" key at all, rather than a zero.
            if (view->Score) payload.emplace("score", *view->Score);
            Broadcast("COMPRESS_SUCCESS", payload);
          },
      .OnCompressFailed =
          [this](const task::ImagePtr& image, const base::Error& err, const task::Outcome& outcome) {
            Broadcast("COMPRESS_FAILED", {{"id", image->ID()}, {"error", err.Message()}, {"reason", outcome.Reason}});
          },
  };
}

void WebSocketAPI(const std::shared_ptr<EventChannel>& channel, http::Context& ctx) { ctx.Upgrade(channel); }

}  // namespace web
