#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "http/connection_registry.h"
#include "http/engine.h"
#include "http/limits.h"
#include "base/error.h"

namespace http {

class Acceptor;

// Where to listen: a host name or address (empty: loopback only) and a port.
struct ListenAddress {
  std::string Host;
  int32_t Port = 8080;
  // "host:port", the host in brackets when it is an IPv6 address; ":port" for an empty host.
  std::string Text() const;
};

// Serves an engine: two event loops (one on a single processor), each on a thread of its own, carrying every
// connection assigned to it; a bounded pool of threads for handlers that may block. An empty host
// listens on 127.0.0.1 and ::1 (::1 skipped where the machine has no IPv6; with port 0 it takes the
// port 127.0.0.1 got), and the Host check is on while the address is loopback. Start and Stop are
// called by the owner's thread.
class Server {
 public:
  explicit Server(Engine& engine, Limits limits = {});
  // Stops first when still serving.
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Listens and starts serving; returns at once. The error names what failed, e.g.
  // "listen tcp 127.0.0.1:8080: bind: Address already in use".
  [[nodiscard]] base::Error Start(const ListenAddress& address);
  // The port listened on, once started.
  unsigned short Port() const;
  // Stops accepting, closes idle connections, lets answers under way finish, sends WebSocket clients
  // a close frame (1001), and after a short grace closes what is left; then ends the threads.
  void Stop();

 private:
  base::Error Listen(const ListenAddress& address);
  void Accepted(boost::asio::ip::tcp::socket socket);
  boost::asio::io_context& NextLoop();
  void Sweep();

  Engine& engine_;
  const Limits limits_;
  ConnectionRegistry registry_;
  std::vector<std::unique_ptr<boost::asio::io_context>> loops_;
  std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> keepRunning_;
  std::vector<std::unique_ptr<Acceptor>> acceptors_;
  boost::asio::steady_timer sweepTimer_;
  boost::asio::thread_pool handlers_;
  std::vector<std::thread> threads_;
  std::size_t nextLoop_ = 0;  // the acceptors' loop only
};

}  // namespace http
