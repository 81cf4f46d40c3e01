#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace http {

class ConnectionRegistry;

// Accepts connections on one listening socket, on its loop's thread. At the connection cap, or when the
// process runs out of descriptors, it has the oldest idle connection closed so that a new client gets
// in. With nothing idle to close, a client over the cap is turned away, and when descriptors run out the
// acceptor waits a moment rather than spinning. What goes wrong is logged, at most once a second.
class Acceptor {
 public:
  // next_loop gives the context of the loop that serves the next connection; accepted starts it.
  using NextLoop = std::function<boost::asio::io_context&()>;
  using Accepted = std::function<void(boost::asio::ip::tcp::socket)>;

  Acceptor(boost::asio::ip::tcp::acceptor acceptor, ConnectionRegistry& registry, std::size_t maxConnections,
           NextLoop nextLoop, Accepted accepted);

  void Start() { Accept(); }
  // Stops accepting; on the acceptor's loop.
  void Close();
  unsigned short Port() const { return acceptor_.local_endpoint().port(); }

 private:
  void Accept();
  void Retry(std::chrono::milliseconds after);
  // Makes room by closing the oldest idle connection; false when none is idle, and otherwise says what
  // happens then.
  bool MakeRoom(const std::string& why, const char* otherwise);
  // Logs the warning unless one was logged less than a second ago.
  void Warn(const std::string& text);

  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer retry_;
  ConnectionRegistry& registry_;
  const std::size_t maxConnections_;
  NextLoop nextLoop_;
  Accepted accepted_;
  std::chrono::steady_clock::time_point lastWarning_{};
};

}  // namespace http
