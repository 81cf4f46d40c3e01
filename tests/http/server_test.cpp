// The server over real sockets, in process, with short time-outs: connections that hold it are closed,
// a slow handler holds up nobody else, the cap makes room by closing the oldest idle connection, and a
// stop closes WebSocket clients with a close frame.
#include "http/server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <condition_variable>
#include <future>
#include <mutex>

#include "http/websocket/connection.h"
#include "http/websocket_loopback.h"
#include "support/test_support.h"
#include "support/ws_client.h"

namespace http {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using testing::HasSubstr;
using namespace std::chrono_literals;

// A blocking client socket with a receive time-out.
class Client {
 public:
  explicit Client(unsigned short port, int receiveBuffer = 0) : socket_(io_) {
    socket_.open(tcp::v4());
    if (receiveBuffer > 0) socket_.set_option(asio::socket_base::receive_buffer_size(receiveBuffer));
    socket_.connect({asio::ip::address_v4::loopback(), port});
    const timeval tenSeconds{10, 0};
    ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tenSeconds, sizeof tenSeconds);
  }
  void Send(std::string_view bytes) { asio::write(socket_, asio::buffer(bytes)); }
  // Reads until the server closes the connection (or 10 s pass); what came.
  std::string ReadUntilClosed() {
    std::string got;
    boost::system::error_code ec;
    asio::read(socket_, asio::dynamic_buffer(got), ec);
    closed_ = ec == asio::error::eof || ec == asio::error::connection_reset;
    return got;
  }
  bool ClosedByServer() {
    ReadUntilClosed();
    return closed_;
  }
  std::string Get(std::string_view path) {
    Send("GET " + std::string(path) + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
    return ReadAnswer();
  }
  // One answer with a body of Content-Length bytes, read exactly.
  std::string ReadAnswer() {
    std::string got;
    boost::system::error_code ec;
    asio::read_until(socket_, asio::dynamic_buffer(got), "\r\n\r\n", ec);
    const std::size_t head = got.find("\r\n\r\n") + 4;
    const std::size_t length_at = got.find("Content-Length: ");
    const std::size_t length = std::stoul(got.substr(length_at + 16));
    if (got.size() < head + length) asio::read(socket_, asio::dynamic_buffer(got), asio::transfer_exactly(head + length - got.size()), ec);
    return got;
  }
  tcp::socket& socket() { return socket_; }

 private:
  asio::io_context io_;
  tcp::socket socket_;
  bool closed_ = false;
};

Limits ShortTimeouts() {
  Limits limits;
  limits.head_timeout = 200ms;
  limits.body_timeout = 200ms;
  limits.idle_timeout = 200ms;
  limits.answer_timeout = 200ms;
  return limits;
}

// A handler that waits until the test lets it go.
class Gate {
 public:
  void Wait() {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void WaitEntered() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return entered_; });
  }
  void Open() {
    std::scoped_lock lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool open_ = false;
};

class ServerTest : public testing::Test {
 protected:
  void Serve(Limits limits) {
    engine_.GET("/info", "Info", [](Context& c) { c.JSONText(200, R"({"ack":true})"); }, RunOn::Loop);
    engine_.GET("/slow", "Slow", [this](Context& c) {
      gate_.Wait();
      c.JSONText(200, R"({"slow":true})");
    });
    engine_.GET("/file", "File", [this](Context& c) { c.File(dir_ / "big"); });
    engine_.GET("/ws", "WebSocket", [this](Context& c) { c.Upgrade(recorder_); }, RunOn::Loop);
    server_ = std::make_unique<Server>(engine_, limits);
    testing::internal::CaptureStdout();
    capturing_ = true;
    ASSERT_TRUE(server_->Start({"127.0.0.1", 0}).ok());
  }
  // Stops the server; what it logged.
  std::string StopAndLog() {
    gate_.Open();
    server_.reset();
    if (!capturing_) return "";
    capturing_ = false;
    return testing::internal::GetCapturedStdout();
  }
  void TearDown() override { StopAndLog(); }
  unsigned short port() const { return server_->port(); }

  Engine engine_;
  Gate gate_;
  testing_support::TempDir dir_;
  std::shared_ptr<websocket_test::Recorder> recorder_ = std::make_shared<websocket_test::Recorder>();
  std::unique_ptr<Server> server_;
  bool capturing_ = false;
};

TEST_F(ServerTest, ClosesConnectionsThatHoldItWithoutProgress) {
  Serve(ShortTimeouts());
  Client silent(port());
  Client slowHead(port());
  slowHead.Send("GET /info HTTP/1.1\r\n");
  Client slowBody(port());
  slowBody.Send("POST /info HTTP/1.1\r\nHost: localhost\r\nContent-Length: 10\r\n\r\nabc");
  Client idle(port());
  EXPECT_THAT(idle.Get("/info"), HasSubstr("{\"ack\":true}"));
  for (Client* client : {&silent, &slowHead, &slowBody, &idle}) EXPECT_TRUE(client->ClosedByServer());
  // A new client is served as ever.
  EXPECT_THAT(Client(port()).Get("/info"), HasSubstr("{\"ack\":true}"));
  const std::string log = StopAndLog();
  EXPECT_THAT(log, HasSubstr("closed: request head not complete within 200ms"));
  EXPECT_THAT(log, HasSubstr("closed: request body made no progress for 200ms"));
}

TEST_F(ServerTest, ClosesAConnectionThatStopsReadingItsAnswer) {
  testing_support::WriteFile(dir_ / "big", std::string(64 << 20, 'x'));
  Serve(ShortTimeouts());
  Client reader(port(), 4096);
  reader.Send("GET /file HTTP/1.1\r\nHost: localhost\r\n\r\n");
  // Nothing read: the answer stalls and the connection goes; what arrived is far from the whole file.
  std::this_thread::sleep_for(1s);
  EXPECT_LT(reader.ReadUntilClosed().size(), std::size_t{64 << 20});
  EXPECT_THAT(StopAndLog(), HasSubstr("closed: answer made no progress for 200ms"));
}

TEST_F(ServerTest, WebSocketsHaveNoIdleTimeout) {
  Serve(ShortTimeouts());
  testing_support::WsClient client(port());
  ASSERT_TRUE(client.Open());
  EXPECT_FALSE(client.ClosedByServer(600ms));
  client.SendText("still here");
  EXPECT_EQ(recorder_->NextMessage(), "still here");
}

TEST_F(ServerTest, ASlowHandlerHoldsUpNoOtherConnection) {
  Serve({});
  Client slow(port());
  slow.Send("GET /slow HTTP/1.1\r\nHost: localhost\r\n\r\n");
  gate_.WaitEntered();
  EXPECT_THAT(Client(port()).Get("/info"), HasSubstr("{\"ack\":true}"));
  gate_.Open();
  EXPECT_THAT(slow.ReadAnswer(), HasSubstr("{\"slow\":true}"));
}

TEST_F(ServerTest, AtTheCapTheOldestIdleConnectionMakesRoom) {
  Limits limits;
  limits.max_connections = 3;
  Serve(limits);
  Client oldest(port()), middle(port()), newest(port());
  for (Client* client : {&oldest, &middle, &newest}) EXPECT_THAT(client->Get("/info"), HasSubstr("ack"));
  Client late(port());
  EXPECT_THAT(late.Get("/info"), HasSubstr("ack"));
  EXPECT_TRUE(oldest.ClosedByServer());
  EXPECT_THAT(middle.Get("/info"), HasSubstr("ack"));
  EXPECT_THAT(StopAndLog(), HasSubstr("[http] 3 connections open: closing the oldest idle connection"));
}

TEST_F(ServerTest, StopClosesIdleConnectionsAndSaysGoingAwayToWebSockets) {
  Serve({});
  Client idle(port());
  EXPECT_THAT(idle.Get("/info"), HasSubstr("ack"));
  testing_support::WsClient ws(port());
  ASSERT_TRUE(ws.Open());
  server_->Stop();
  const auto close = ws.ReadFrame();
  ASSERT_TRUE(close);
  EXPECT_EQ(close->opcode, 0x8);
  EXPECT_EQ(close->payload, "\x03\xe9");
  EXPECT_TRUE(ws.ClosedByServer());
  EXPECT_TRUE(idle.ClosedByServer());
  EXPECT_EQ(recorder_->EndReason(), "server going away");
}

}  // namespace
}  // namespace http
