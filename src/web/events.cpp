#include "web/events.h"

#include <algorithm>
#include <boost/asio/write.hpp>

#include "http/hijack.h"
#include "http/json.h"
#include "http/websocket_connection.h"
#include "http/websocket_handshake.h"
#include "log/log.h"

namespace web {

namespace {

std::string ValueText(const std::variant<std::string, int64_t>& value) {
  return std::visit([](const auto& v) { return util::ToText(v); }, value);
}

http::Json ValueJson(const std::variant<std::string, int64_t>& value) {
  return std::visit([](const auto& v) { return http::Json(v); }, value);
}

// Takes the client out of the set and logs its end on every way out of the connection's life.
class Membership {
 public:
  explicit Membership(ClientSet::Client client) : client_(std::move(client)) {
    logging::Info("[ws] +++ %v", client_->RemoteAddress());
    clients().Add(client_);
  }
  ~Membership() {
    clients().Remove(client_);
    logging::Info("[ws] xxx %v", client_->RemoteAddress());
  }
  Membership(const Membership&) = delete;
  Membership& operator=(const Membership&) = delete;

 private:
  ClientSet::Client client_;
};

// The connection's life: in the client set from before the peer sees the handshake's reply, so it gets
// every event broadcast after that; then the keep-alive loop until a receive fails.
void serve(const ClientSet::Client& client, std::string handshakeReply) {
  Membership membership(client);
  client->Start(std::move(handshakeReply));
  for (;;) {
    http::websocket::Received message = client->Receive();
    if (message.error) {
      logging::Error("[ws] !!! %v", message.error);
      return;
    }
    if (message.text == ".") client->Send(".");
  }
}

}  // namespace

std::string Msg::JSON() const {
  http::Json::Map payload;
  for (const auto& [key, value] : Payload) payload.emplace(key, ValueJson(value));
  return http::Json(http::Json::Record{{"kind", Kind}, {"payload", std::move(payload)}}).Encode();
}

std::string PayloadText(const PayloadMap& payload) {
  std::string text = "map[";
  for (auto it = payload.begin(); it != payload.end(); ++it) {
    if (it != payload.begin()) text += ' ';
    text += it->first + ":" + ValueText(it->second);
  }
  return text + "]";
}

void ClientSet::Add(const Client& client) {
  std::scoped_lock lock(mu);
  members.push_back(client);
}

void ClientSet::Remove(const Client& client) {
  std::scoped_lock lock(mu);
  std::erase(members, client);
}

std::vector<ClientSet::Client> ClientSet::Members() const {
  std::scoped_lock lock(mu);
  return members;
}

ClientSet& clients() {
  static ClientSet set;
  return set;
}

void WebSocketAPI(http::Context& ctx) {
  http::HijackedConnection connection = ctx.Hijack();
  const http::websocket::HandshakeReply reply = http::websocket::Handshake({
      .method = ctx.Method(),
      .target = ctx.request().target,
      .header = [&ctx](std::string_view name) { return ctx.GetHeader(name); },
  });
  if (!reply.accepted) {
    boost::system::error_code ignored;
    boost::asio::write(connection.socket, boost::asio::buffer(reply.bytes), ignored);
    return;
  }
  serve(std::make_shared<http::websocket::Connection>(std::move(connection.socket), connection.remote,
                                                      connection.buffered, http::websocket::ConnectionLimits{},
                                                      http::websocket::Connection::Writing::AtStart),
        reply.bytes);
}

void Broadcast(const std::string& kind, const PayloadMap& payload) {
  logging::Info("[ws] ))) %v %v", kind, PayloadText(payload));
  const std::vector<ClientSet::Client> members = clients().Members();
  if (members.empty()) return;
  const std::string text = Msg{kind, payload}.JSON();
  for (const ClientSet::Client& client : members) client->Send(text);
}

void onCompressStart(const task::ImagePtr& image) { Broadcast("COMPRESS_START", {{"id", image->ID()}}); }

void onCompressSuccess(const task::ImagePtr& image) {
  Broadcast("COMPRESS_SUCCESS", {{"id", image->ID()}, {"compressed_size", image->Snapshot().CompressedSize}});
}

void onCompressFailed(const task::ImagePtr& image, const util::Error& err) {
  Broadcast("COMPRESS_FAILED", {{"id", image->ID()}, {"error", err.message()}});
}

}  // namespace web
