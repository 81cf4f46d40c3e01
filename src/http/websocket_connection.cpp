#include "http/websocket_connection.h"

#include <algorithm>

#include "http/websocket_frame.h"
#include "log/log.h"
#include "util/format.h"

namespace http::websocket {

namespace {

const util::Error& ErrorClosed() {
  static const util::Error error = util::Error::New("connection closed");
  return error;
}

}  // namespace

Connection::Connection(boost::asio::ip::tcp::socket socket, std::string remoteAddress,
                       const std::string& alreadyRead, ConnectionLimits limits, Writing writing)
    : socket_(std::move(socket)),
      nativeSocket_(socket_.native_handle()),
      remoteAddress_(std::move(remoteAddress)),
      limits_(limits),
      reader_(socket_, alreadyRead),
      started_(writing == Writing::Now) {
  // Events are small and should leave at once.
  boost::system::error_code ignored;
  socket_.set_option(boost::asio::ip::tcp::no_delay(true), ignored);
  writer_ = std::thread([this] { WriteQueued(); });
}

Connection::~Connection() {
  Close();
  writer_.join();
}

Received Connection::Receive() {
  std::scoped_lock lock(readMutex_);
  for (;;) {
    FrameHeader header;
    if (util::Error err = reader_.ReadHeader(header)) return {{}, ReceiveFailure(err)};
    if (!header.masked) {
      RefuseUnmasked();
      return {{}, ErrorEOF()};
    }
    if (header.opcode == Opcode::Close) return {{}, ErrorEOF()};
    if (header.length > kMaxPayloadLength) return {{}, ErrorFrameTooLarge()};
    std::string payload;
    if (util::Error err = reader_.ReadPayload(header, payload)) return {{}, ReceiveFailure(err)};
    if (header.opcode == Opcode::Ping) {
      payload.resize(std::min(payload.size(), kMaxControlPayload));
      Enqueue(EncodeFrame(Opcode::Pong, payload));
      continue;
    }
    if (header.opcode == Opcode::Pong) continue;
    return {std::move(payload), {}};
  }
}

bool Connection::Send(std::string_view text) { return Enqueue(EncodeFrame(Opcode::Text, text)); }

void Connection::Start(std::string greeting) {
  {
    std::scoped_lock lock(mutex_);
    if (closed_ || started_) return;
    queue_.push_front(std::move(greeting));
    started_ = true;
  }
  wakeWriter_.notify_one();
}

void Connection::Close() { Shut(ErrorClosed()); }

bool Connection::Enqueue(std::string frame) {
  {
    std::scoped_lock lock(mutex_);
    if (closed_) return false;
    if (queue_.size() < limits_.queueLength) {
      queue_.push_back(std::move(frame));
      // The writer sleeps only on an empty queue.
      if (queue_.size() == 1) wakeWriter_.notify_one();
      return true;
    }
  }
  Drop(util::Error::New(util::Format("more than %v messages waiting", limits_.queueLength)));
  return false;
}

// The writer thread: takes every waiting frame and writes them in one go, until the connection closes.
void Connection::WriteQueued() {
  for (;;) {
    std::deque<std::string> waiting;
    {
      std::unique_lock lock(mutex_);
      wakeWriter_.wait(lock, [this] { return closed_ || (started_ && !queue_.empty()); });
      if (closed_) return;
      waiting.swap(queue_);
    }
    std::string batch;
    for (const std::string& frame : waiting) batch += frame;
    if (util::Error err = Write(batch)) {
      // A stalled peer is worth a log line; a peer that went away is reported by its Receive.
      if (err.Is(ErrorSendTimeout())) {
        Drop(err);
      } else {
        Shut(err);
      }
      return;
    }
  }
}

util::Error Connection::Write(std::string_view bytes) {
  std::scoped_lock lock(writeMutex_);
  return SendAll(nativeSocket_, bytes, limits_.sendTimeout);
}

// Nothing may follow the close frame, so the connection closes behind it.
void Connection::RefuseUnmasked() {
  Write(ProtocolErrorCloseFrame());
  Shut(ErrorEOF());
}

// A read that fails after the connection was closed here fails for the reason it was closed.
util::Error Connection::ReceiveFailure(const util::Error& readError) {
  std::scoped_lock lock(mutex_);
  return closed_ ? closeReason_ : readError;
}

bool Connection::MarkClosed(const util::Error& reason) {
  {
    std::scoped_lock lock(mutex_);
    if (closed_) return false;
    closed_ = true;
    closeReason_ = reason;
    queue_.clear();
  }
  wakeWriter_.notify_one();
  return true;
}

void Connection::ShutdownSocket() {
  boost::system::error_code ignored;
  socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
}

void Connection::Shut(const util::Error& reason) {
  if (MarkClosed(reason)) ShutdownSocket();
}

// The log line goes first, so it comes before whatever the failing Receive leads to.
void Connection::Drop(const util::Error& reason) {
  if (!MarkClosed(reason)) return;
  logging::Warn("[ws] --- dropped %v: %v", remoteAddress_, reason);
  ShutdownSocket();
}

}  // namespace http::websocket
