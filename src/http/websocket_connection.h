#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "http/socket_send.h"
#include "http/websocket_frame_reader.h"
#include "util/error.h"

namespace http::websocket {

struct ConnectionLimits {
  // Messages waiting to be written. Events are ~80 bytes, so a stalled client costs at most ~0.7 MB,
  // while a burst of thousands of events to a busy but healthy client still fits.
  std::size_t queueLength = 8192;
  std::chrono::milliseconds sendTimeout{10'000};     // how long the peer may accept nothing
};

struct Received {
  std::string text;
  util::Error error;
};

// One accepted WebSocket connection, server side, after the 101 reply. The connection's own thread
// calls Receive; any thread may call Send and Close at any time. Sends never block: each goes to a
// bounded queue that the connection's writer thread drains. A peer that lets the queue overflow or
// accepts nothing for the send timeout is dropped: the connection is closed and the log says so.
class Connection {
 public:
  // When the writer starts: at once, or at Start, so the owner can get ready for messages (join a
  // broadcast list) before the peer sees the handshake's reply.
  enum class Writing { Now, AtStart };

  // Takes over a connected socket; alreadyRead holds bytes read past the handshake request.
  Connection(boost::asio::ip::tcp::socket socket, std::string remoteAddress, const std::string& alreadyRead = {},
             ConnectionLimits limits = {}, Writing writing = Writing::Now);
  // Closes the connection and waits for the writer thread.
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The peer's address as "ip:port".
  const std::string& RemoteAddress() const { return remoteAddress_; }

  // The next message's payload, taken as text whatever the frame type; answers pings on the way. Fails
  // with ErrorEOF on a close frame, an unmasked frame (answered with a close frame, status 1002) or the
  // peer's end of stream, with ErrorFrameTooLarge, with the reason the connection was closed here, or
  // with the system's text.
  Received Receive();

  // Queues text to go out as one text frame. False when the connection is closed or just got dropped.
  bool Send(std::string_view text);

  // For a connection made with Writing::AtStart: writes greeting (raw bytes, such as the handshake's
  // reply), then every message queued so far and from now on.
  void Start(std::string greeting);

  // Closes the connection: pending messages are discarded and a blocked Receive fails. Idempotent.
  void Close();

 private:
  bool Enqueue(std::string frame);
  void WriteQueued();
  util::Error Write(std::string_view bytes);
  void RefuseUnmasked();
  util::Error ReceiveFailure(const util::Error& readError);
  // Records the reason and stops the writer; true for the call that closed.
  bool MarkClosed(const util::Error& reason);
  void ShutdownSocket();
  void Shut(const util::Error& reason);
  // Shut, with a log line: the peer could not keep up.
  void Drop(const util::Error& reason);

  boost::asio::ip::tcp::socket socket_;
  const NativeSocket nativeSocket_;
  const std::string remoteAddress_;
  const ConnectionLimits limits_;

  std::mutex readMutex_;  // one Receive at a time; guards reader_
  FrameReader reader_;

  std::mutex writeMutex_;  // held while a write is on the socket, so frames never mix

  std::mutex mutex_;  // guards queue_, started_, closed_ and closeReason_
  std::condition_variable wakeWriter_;
  std::deque<std::string> queue_;  // encoded frames waiting for the writer
  bool started_;  // the writer writes only once started
  bool closed_ = false;
  util::Error closeReason_;

  std::thread writer_;  // last: starts once everything above is ready
};

}  // namespace http::websocket
