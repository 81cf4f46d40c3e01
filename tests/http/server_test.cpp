// The server over real sockets, in process, with short time-outs: connections that hold it are closed,
// a slow handler holds up nobody else, nor one postponed from the loop, the cap makes room by closing the oldest idle
// connection, and a stop closes WebSocket clients with a close frame.
#include "http/server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <future>
#include <iostream>
#include <mutex>

#include "http/websocket/connection.h"
#include "http/websocket_loopback.h"
#include "support/test_support.h"
#include "support/ws_client.h"

namespace http {
namespace {

using testing::HasSubstr;
using testing::Not;
using namespace std::chrono_literals;

std::size_t Occurrences(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// A blocking client socket whose reads give up after 10 s.
class Client {
 public:
  explicit Client(unsigned short port, int receiveBuffer = 0) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    const timeval tenSeconds{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tenSeconds, sizeof tenSeconds);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ADD_FAILURE() << "connect failed";
  }
  ~Client() { ::close(fd_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // True when the server closes the connection within 10 s; what came before is dropped.
  bool ClosedByServer() {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
      if (n < 0) return false;
    }
  }
  // Reads until the server closes the connection or 10 s pass without a byte; what came.
  std::string ReadUntilClosed() {
    std::string got;
    char buffer[65536];
    for (ssize_t n; (n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    return got;
  }
  std::string Get(std::string_view path) {
    Send("GET " + std::string(path) + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
    return ReadAnswer();
  }
  // One answer with a body of Content-Length bytes; "" when none comes whole within 10 s.
  std::string ReadAnswer() {
    std::string got;
    char byte;
    while (got.find("\r\n\r\n") == std::string::npos) {
      if (::recv(fd_, &byte, 1, 0) != 1) return "";
      got += byte;
    }
    const std::size_t at = got.find("Content-Length: ");
    std::size_t length = at == std::string::npos ? 0 : std::stoul(got.substr(at + 16));
    std::string body(length, '\0');
    for (std::size_t read = 0; read < length;) {
      const ssize_t n = ::recv(fd_, body.data() + read, length - read, 0);
      if (n <= 0) return "";
      read += static_cast<std::size_t>(n);
    }
    return got + body;
  }

 private:
  int fd_;
};

Limits ShortTimeouts() {
  Limits limits;
  limits.HeadTimeout = 200ms;
  limits.BodyTimeout = 200ms;
  limits.IdleTimeout = 200ms;
  limits.AnswerTimeout = 200ms;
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
    engine_.GET(
        "/info", "Info", [](Context& c) { c.JSONText(200, R"({"ack":true})"); }, RunOn::Loop);
    engine_.GET("/slow", "Slow", [this](Context& c) {
      gate_.Wait();
      c.JSONText(200, R"({"slow":true})");
    });
    engine_.GET("/file", "File", [this](Context& c) { c.File(dir_ / "big"); });
    // Tried on the loop, it gives up there after writing a little; on the pool it waits at the gate.
    engine_.GET(
        "/postponed", "Postponed",
        [this](Context& c) {
          if (!c.MayWait()) {
            c.SetHeader("X-Written-On-Loop", "yes");
            c.AbortWithError(500, base::Error::New("written on the loop"));
            return c.Postpone();
          }
          gate_.Wait();
          c.JSONText(200, R"({"pooled":true})");
        },
        RunOn::Loop);
    engine_.GET(
        "/ws", "WebSocket", [this](Context& c) { c.Upgrade(recorder_); }, RunOn::Loop);
    server_ = std::make_unique<Server>(engine_, limits);
    testing::internal::CaptureStdout();
    capturing_ = true;
    ASSERT_TRUE(server_->Start({"127.0.0.1", 0}).Ok());
  }
  // Stops the server; what it logged. Failures reported meanwhile were captured too: they go to
  // standard error.
  std::string StopAndLog() {
    gate_.Open();
    server_.reset();
    if (!capturing_) return "";
    capturing_ = false;
    std::string log = testing::internal::GetCapturedStdout();
    if (HasFailure()) std::cerr << log;
    return log;
  }
  void TearDown() override { StopAndLog(); }
  unsigned short Port() const { return server_->Port(); }

  Engine engine_;
  Gate gate_;
  testing_support::TempDir dir_;
  std::shared_ptr<websocket_test::Recorder> recorder_ = std::make_shared<websocket_test::Recorder>();
  std::unique_ptr<Server> server_;
  bool capturing_ = false;
};

TEST_F(ServerTest, ClosesConnectionsThatHoldItWithoutProgress) {
  Serve(ShortTimeouts());
  Client silent(Port());
  Client slowHead(Port());
  slowHead.Send("GET /info HTTP/1.1\r\n");
  Client slowBody(Port());
  slowBody.Send("POST /info HTTP/1.1\r\nHost: localhost\r\nContent-Length: 10\r\n\r\nabc");
  Client idle(Port());
  EXPECT_THAT(idle.Get("/info"), HasSubstr("{\"ack\":true}"));
  for (Client* client : {&silent, &slowHead, &slowBody, &idle}) EXPECT_TRUE(client->ClosedByServer());
  // A new client is served as ever.
  EXPECT_THAT(Client(Port()).Get("/info"), HasSubstr("{\"ack\":true}"));
  const std::string log = StopAndLog();
  EXPECT_THAT(log, HasSubstr("closed: request head not complete within 200ms"));
  EXPECT_THAT(log, HasSubstr("closed: request body made no progress for 200ms"));
}

TEST_F(ServerTest, ClosesAConnectionThatStopsReadingItsAnswer) {
  testing_support::WriteFile(dir_ / "big", std::string(64 << 20, 'x'));
  Serve(ShortTimeouts());
  Client reader(Port(), 4096);
  reader.Send("GET /file HTTP/1.1\r\nHost: localhost\r\n\r\n");
  // Nothing read: the answer stalls and the connection goes; what arrived is far from the whole file.
  std::this_thread::sleep_for(1s);
  EXPECT_LT(reader.ReadUntilClosed().size(), std::size_t{64 << 20});
  EXPECT_THAT(StopAndLog(), HasSubstr("closed: answer made no progress for 200ms"));
}

// A file goes out in many parts: to a reader with a small receive buffer, which keeps the socket full, each
// sent once the socket is writable again; to one with the system's buffer, mostly in turns that leave the
// loop to its other connections in between. Either way it must arrive whole and in order, twice on one
// connection.
TEST_F(ServerTest, AFileSentInManyPartsArrivesWhole) {
  std::string file(16 << 20, '\0');
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i % 251);
  testing_support::WriteFile(dir_ / "big", file);
  Serve({});
  for (const int receiveBuffer : {4096, 0}) {
    Client reader(Port(), receiveBuffer);
    for (int round = 0; round < 2; ++round) {
      const std::string answer = reader.Get("/file");
      ASSERT_GE(answer.size(), file.size()) << "buffer " << receiveBuffer << ", round " << round;
      EXPECT_TRUE(answer.compare(answer.size() - file.size(), file.size(), file) == 0)
          << "buffer " << receiveBuffer << ", round " << round;
    }
  }
}

TEST_F(ServerTest, WebSocketsHaveNoIdleTimeout) {
  Serve(ShortTimeouts());
  testing_support::WsClient client(Port());
  ASSERT_TRUE(client.Open());
  EXPECT_FALSE(client.ClosedByServer(600ms));
  client.SendText("still here");
  EXPECT_EQ(recorder_->NextMessage(), "still here");
}

TEST_F(ServerTest, ASlowHandlerHoldsUpNoOtherConnection) {
  Serve({});
  Client slow(Port());
  slow.Send("GET /slow HTTP/1.1\r\nHost: localhost\r\n\r\n");
  gate_.WaitEntered();
  EXPECT_THAT(Client(Port()).Get("/info"), HasSubstr("{\"ack\":true}"));
  gate_.Open();
  EXPECT_THAT(slow.ReadAnswer(), HasSubstr("{\"slow\":true}"));
}

// A loop handler that postpones runs again on the pool, where it may wait without holding up the loop; only
// what it wrote there is answered and logged, once, and the connection goes on serving.
TEST_F(ServerTest, APostponedHandlerIsAnsweredFromThePoolAlone) {
  Serve({});
  Client client(Port());
  client.Send("GET /postponed HTTP/1.1\r\nHost: localhost\r\n\r\n");
  gate_.WaitEntered();
  EXPECT_THAT(Client(Port()).Get("/info"), HasSubstr("{\"ack\":true}"));
  gate_.Open();
  const std::string answer = client.ReadAnswer();
  EXPECT_THAT(answer, HasSubstr("200 OK"));
  EXPECT_THAT(answer, HasSubstr("{\"pooled\":true}"));
  EXPECT_THAT(answer, Not(HasSubstr("X-Written-On-Loop")));
  EXPECT_THAT(client.Get("/info"), HasSubstr("{\"ack\":true}"));
  const std::string log = StopAndLog();
  EXPECT_EQ(Occurrences(log, "/postponed"), 1u) << log;
  EXPECT_THAT(log, Not(HasSubstr("written on the loop")));
}

TEST_F(ServerTest, AtTheCapTheOldestIdleConnectionMakesRoom) {
  Limits limits;
  limits.MaxConnections = 3;
  Serve(limits);
  Client oldest(Port()), middle(Port()), newest(Port());
  for (Client* client : {&oldest, &middle, &newest}) EXPECT_THAT(client->Get("/info"), HasSubstr("ack"));
  Client late(Port());
  EXPECT_THAT(late.Get("/info"), HasSubstr("ack"));
  EXPECT_TRUE(oldest.ClosedByServer());
  EXPECT_THAT(middle.Get("/info"), HasSubstr("ack"));
  EXPECT_THAT(StopAndLog(), HasSubstr("[http] 3 connections open: closing the oldest idle connection"));
}

TEST_F(ServerTest, StopClosesIdleConnectionsAndSaysGoingAwayToWebSockets) {
  Serve({});
  Client idle(Port());
  EXPECT_THAT(idle.Get("/info"), HasSubstr("ack"));
  testing_support::WsClient ws(Port());
  ASSERT_TRUE(ws.Open());
  server_->Stop();
  const auto close = ws.ReadFrame();
  ASSERT_TRUE(close);
  EXPECT_EQ(close->Opcode, 0x8);
  EXPECT_EQ(close->Payload, "\x03\xe9");
  EXPECT_TRUE(ws.ClosedByServer());
  EXPECT_TRUE(idle.ClosedByServer());
  EXPECT_EQ(recorder_->EndReason(), "server going away");
}

}  // namespace
}  // namespace http
