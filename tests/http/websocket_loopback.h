#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "http/websocket/connection.h"

// Test helpers: a connected loopback socket pair, a server connection on it with a listener that
// records what it reports, and the client's side of WebSocket framing written independently of the
// server code under test.
namespace websocket_test {

// A server socket and the client socket connected to it over 127.0.0.1.
struct SocketPair {
  SocketPair();
  boost::asio::io_context Io;
  boost::asio::ip::tcp::socket Server{Io};
  boost::asio::ip::tcp::socket Client{Io};
};

// Records what a connection reports; answers "." with "." when asked to.
class Recorder : public http::websocket::Listener {
 public:
  explicit Recorder(bool answerKeepAlive = false) : answerKeepAlive_(answerKeepAlive) {}
  void OnOpen(const std::shared_ptr<http::websocket::Connection>&) override {}
  void OnMessage(const std::shared_ptr<http::websocket::Connection>& connection, std::string_view text) override;
  void OnClose(const std::shared_ptr<http::websocket::Connection>&, const base::Error& reason) override;
  // The next message, or nothing when none comes within 10 s.
  std::optional<std::string> NextMessage();
  // Why the connection ended, waiting up to 10 s; "(still open)" if it did not.
  std::string EndReason();

 private:
  const bool answerKeepAlive_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> messages_;
  std::optional<std::string> reason_;
};

// A started server connection on one end of a loopback pair, its loop on a thread of its own; the raw
// client socket on the other end.
struct Loopback {
  explicit Loopback(const std::string& alreadyRead = {}, http::websocket::ConnectionLimits limits = {},
                    std::shared_ptr<websocket_test::Recorder> recorder = std::make_shared<websocket_test::Recorder>());
  ~Loopback();
  SocketPair Pair;
  std::shared_ptr<websocket_test::Recorder> Recorder;
  std::shared_ptr<http::websocket::Connection> Connection;
  boost::asio::ip::tcp::socket& Client = Pair.Client;

 private:
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  std::thread loop_;
};

// A client frame with FIN set, masked with a fixed key unless masked is false.
std::string ClientFrame(std::uint8_t opcode, std::string_view payload, bool masked = true);
// A masked client frame header announcing length bytes, with no payload.
std::string ClientHeader(std::uint8_t opcode, std::uint64_t length);

struct ServerFrame {
  std::uint8_t First = 0;  // FIN, reserved bits and opcode
  std::string Payload;
};
// Reads one unmasked frame from the server; fails the test on a read error or a masked frame.
ServerFrame ReadServerFrame(boost::asio::ip::tcp::socket& client);
// Everything the server sends until it closes the connection.
std::string ReadUntilClosed(boost::asio::ip::tcp::socket& client);
void WriteAll(boost::asio::ip::tcp::socket& socket, std::string_view bytes);

}  // namespace websocket_test
