#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "http/websocket/connection_limits.h"
#include "http/websocket/listener.h"
#include "base/error.h"
#include "base/mutex.h"

namespace http::websocket {

// An encoded frame, shared by every connection it is sent to.
using Message = std::shared_ptr<const std::string>;
// The text frame carrying text.
Message TextMessage(std::string_view text);

// One WebSocket connection, server side, after the handshake. It reads and writes on its socket's event
// loop through a strand and reports to its Listener there. Send, GoingAway and Close may be called from
// any thread and never block: messages go to a bounded, ordered queue that the strand writes out. A peer
// that lets the queue overflow, or accepts nothing for the send timeout, is dropped with a log line.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  // Takes over a connected socket; alreadyRead holds bytes read past the handshake request.
  Connection(boost::asio::ip::tcp::socket socket, std::string remoteAddress, std::string alreadyRead,
             std::shared_ptr<Listener> listener, ConnectionLimits limits = {});
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Tells the listener, writes greeting (raw bytes, such as the handshake's reply), then every message
  // queued from then on, and reads frames until the connection ends; then calls ended.
  void Start(std::string greeting, std::function<void()> ended = {});

  // The peer's address as "ip:port".
  const std::string& RemoteAddress() const { return remoteAddress_; }

  // Queues a message; false when the connection is closed or just got dropped.
  bool Send(std::string_view text) { return Send(TextMessage(text)); }
  bool Send(const Message& message);

  // Ends the connection with a close frame of status 1001 behind the messages queued so far.
  void GoingAway();
  // Ends the connection at once: pending messages are discarded. Idempotent.
  void Close();

 private:
  using Strand = boost::asio::strand<boost::asio::any_io_executor>;

  void ReadFrames();
  void WaitReadable();
  // Handles the frames complete in the read buffer; false once the connection ended.
  bool HandleFrames();
  void Flush();
  // Moves the queue into the batch to write; false when nothing was queued.
  bool TakeQueued();
  void WriteBatch();
  void WaitWritable();
  void Written(std::size_t bytes);
  // Takes no more messages and sends frame as the last one, behind the queue unless it is discarded;
  // then ends for reason.
  void SendLast(std::string frame, base::Error reason, bool discardQueued);
  // Marks the connection closed for reason; true for the call that closed it.
  bool MarkClosed(const base::Error& reason, bool discardQueued = true);
  // Closes for reason with a log line: the peer could not keep up.
  void Drop(const base::Error& reason);
  // Ends on the strand: tells the listener and closes the socket.
  void End(const base::Error& reason);

  boost::asio::ip::tcp::socket socket_;
  Strand strand_;
  boost::asio::steady_timer sendTimer_;
  const std::string remoteAddress_;
  const std::shared_ptr<Listener> listener_;
  const ConnectionLimits limits_;
  std::function<void()> onEnded_;

  // Strand only.
  std::string readBuffer_;
  std::size_t readBegin_ = 0;
  std::vector<Message> batch_;  // being written
  std::vector<boost::asio::const_buffer> unwritten_;
  std::string lastFrame_;  // the close frame that ends the connection, once batch_ is out
  base::Error lastReason_;
  bool writing_ = false;
  bool ending_ = false;
  bool ended_ = false;

  base::Mutex mutex_;
  std::deque<Message> queue_ GUARDED_BY(mutex_);
  bool flushPosted_ GUARDED_BY(mutex_) = false;
  bool closed_ GUARDED_BY(mutex_) = false;
  base::Error closeReason_ GUARDED_BY(mutex_);
};

}  // namespace http::websocket
