#pragma once

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/answer.h"
#include "http/context.h"
#include "http/limits.h"
#include "http/request.h"
#include "http/request_parser.h"
#include "base/mutex.h"

namespace http {

class ConnectionRegistry;
class Engine;
struct WebSocketUpgrade;
namespace websocket {
class Connection;
}

// What every connection of a server shares.
struct ConnectionServices {
  const http::Engine& Engine;
  boost::asio::thread_pool& Handlers;
  ConnectionRegistry& Registry;
  const http::Limits& Limits;
};

// One accepted HTTP connection, driven by its socket's event loop: it reads a request, has it handled
// (cheap routes on the loop, the rest on the handler pool), writes the answer, and goes on with the next
// request while the connection is kept alive; or it hands the socket to a WebSocket connection. Every
// phase but the handler's and the WebSocket's has a deadline. It runs on the loop's thread, and after a
// pooled handler on that handler's thread until it waits for the socket again; the connection's lock
// keeps the two apart. The calls marked "any thread" only post to the loop.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Phase { Idle, Head, Body, Handler, Answer, WebSocket, Closed };

  Connection(boost::asio::ip::tcp::socket socket, ConnectionServices services);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Any thread: starts serving on the connection's loop.
  void Start();

  // Any thread: what the registry reads to time out and evict.
  Phase CurrentPhase() const { return phase_.load(std::memory_order_relaxed); }
  Clock::time_point Deadline() const {
    return Clock::time_point(Clock::duration(deadline_.load(std::memory_order_relaxed)));
  }
  // When the connection was accepted or its last request began; orders idle connections for eviction.
  Clock::time_point LastActive() const {
    return Clock::time_point(Clock::duration(lastActive_.load(std::memory_order_relaxed)));
  }
  bool Evicting() const { return evicting_.load(std::memory_order_relaxed); }

  // Any thread: each posts to the loop, where it acts only if it still applies.
  void Evict();     // closes the connection if it is still idle; evicting() until then
  void TimeOut();   // closes the connection if its deadline passed
  void Shutdown();  // the server stops: closes it once no answer is under way; a WebSocket goes away
  void Close();     // closes it now, whatever it does

 private:
  // What comes once the bytes being written are out.
  enum class Then { NextRequest, GoOnReading, CloseAndLog };

  // The connection's lock is held in all of these.
  void SetPhase(Phase phase, std::chrono::milliseconds timeout) REQUIRES(mutex_);
  void BeginRequest(bool fresh) REQUIRES(mutex_);
  void Read() REQUIRES(mutex_);
  void ReadFailed(const boost::system::error_code& ec) REQUIRES(mutex_);
  void Received() REQUIRES(mutex_);
  void Parse() REQUIRES(mutex_);
  void Dispatch() REQUIRES(mutex_);
  void Unreadable(const boost::system::error_code& ec) REQUIRES(mutex_);
  void Answered() REQUIRES(mutex_);
  void WriteAnswer() REQUIRES(mutex_);
  void StartWebSocket(const WebSocketUpgrade& upgrade) REQUIRES(mutex_);
  void WebSocketEnded() REQUIRES(mutex_);
  void Write(Then then) REQUIRES(mutex_);
  void WriteMore() REQUIRES(mutex_);
  bool SendFilePart() REQUIRES(mutex_);
  void WaitWritable() REQUIRES(mutex_);
  // Goes on writing where WaitWritable or a file part's turn left off, on the loop.
  void ResumeWriting(const boost::system::error_code& ec) EXCLUDES(mutex_);
  void WriteDone() REQUIRES(mutex_);
  void CloseSocket(boost::asio::socket_base::shutdown_type how) REQUIRES(mutex_);
  void TimedOut() REQUIRES(mutex_);

  boost::asio::ip::tcp::socket socket_;
  const boost::asio::any_io_executor executor_;
  const ConnectionServices services_;
  std::string remote_;
  bool remoteIsLoopback_ = false;

  std::atomic<Phase> phase_{Phase::Idle};
  std::atomic<Clock::rep> deadline_{0};
  std::atomic<Clock::rep> lastActive_;
  std::atomic<bool> evicting_{false};

  // Guards what follows, but for the request and the context while a pooled handler runs.
  base::Mutex mutex_;
  boost::beast::flat_buffer buffer_ GUARDED_BY(mutex_);  // bytes read but not yet parsed
  std::optional<RequestParser> parser_ GUARDED_BY(mutex_);
  Request request_;
  std::optional<Context> ctx_;
  bool keepAlive_ GUARDED_BY(mutex_) = false;
  bool closing_ GUARDED_BY(mutex_) = false;  // the server stops: no further request
  int depth_ GUARDED_BY(mutex_) = 0;         // requests answered without returning to the loop

  Answer answer_ GUARDED_BY(mutex_);  // being written
  std::string head_ GUARDED_BY(mutex_);
  std::vector<boost::asio::const_buffer> unwritten_ GUARDED_BY(mutex_);
  std::size_t nextPart_ GUARDED_BY(mutex_) = 0;
  uint64_t fileSent_ GUARDED_BY(mutex_) = 0;
  Then then_ GUARDED_BY(mutex_) = Then::NextRequest;

  std::shared_ptr<websocket::Connection> websocket_;
};

}  // namespace http
