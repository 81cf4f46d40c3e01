/*
 * Runs one WebSocket connection on a strand: bytes read are cut into frames and handed to the
 * listener, while messages queued from other threads are written out in batches. The mutex guards
 * only the queue and the closed state; reading, writing and ending belong to the strand and need
 * no lock. Closing has two steps: MarkClosed stops new messages at once from whichever thread
 * calls it, and End later shuts the socket on the strand and reports to the listener. Each pending
 * handler holds a shared_ptr, which keeps the connection alive until it has run.
 */
#include "http/websocket/connection.h"

#include <algorithm>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>

#include "http/websocket/errors.h"
#include "http/websocket/frame.h"
#include "log/log.h"
#include "base/format.h"

namespace http::websocket {

namespace asio = boost::asio;

namespace {

constexpr std::size_t kReadChunk = 16 * 1024;
// Reads in a row before the strand lets other work of the loop run.
constexpr int kReadsPerTurn = 16;

// A plain end of stream becomes errorEOF, which IsOrdinaryEnd recognises; other failures keep the
// system's text.
base::Error ReadError(const boost::system::error_code& ec) {
  if (ec == asio::error::eof) return errorEOF;
  return base::Error::New(ec.message());
}

}  // namespace

Message TextMessage(std::string_view text) {
  return std::make_shared<const std::string>(EncodeFrame(Opcode::Text, text));
}

Connection::Connection(asio::ip::tcp::socket socket, std::string remoteAddress, std::string alreadyRead,
                       std::shared_ptr<Listener> listener, ConnectionLimits limits)
    : socket_(std::move(socket)),
      strand_(asio::make_strand(socket_.get_executor())),
      sendTimer_(strand_),
      remoteAddress_(std::move(remoteAddress)),
      listener_(std::move(listener)),
      limits_(limits),
      readBuffer_(std::move(alreadyRead)) {}

void Connection::Start(std::string greeting, std::function<void()> ended) {
  onEnded_ = std::move(ended);
  asio::dispatch(strand_, [self = shared_from_this(), greeting = std::move(greeting)]() mutable {
    boost::system::error_code ignored;
    // Events are small and should leave at once.
    self->socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
    // ReadFrames and WriteBatch rely on would_block to learn that the socket has nothing more to
    // give or take. On a blocking socket they would hold up every connection of the loop.
    self->socket_.non_blocking(true, ignored);
    self->listener_->OnOpen(self);
    if (!greeting.empty()) {
      base::MutexLock lock(self->mutex_);
      // OnOpen may already have queued messages. Their flush is only posted and can't run before
      // this handler returns, so putting the greeting in front makes the handshake's reply the
      // first bytes sent.
      self->queue_.push_front(std::make_shared<const std::string>(std::move(greeting)));
    }
    self->Flush();
    // Frames that came along with the handshake request are already in the buffer. The socket
    // won't become readable for them, so they are handled before the first read.
    if (self->HandleFrames()) self->ReadFrames();
  });
}

bool Connection::Send(const Message& message) {
  {
    base::MutexLock lock(mutex_);
    if (closed_) return false;
    if (queue_.size() < limits_.QueueLength) {
      queue_.push_back(message);
      // One posted flush serves every message queued until TakeQueued clears the flag, so a burst
      // of 100 sends needn't post 100 handlers.
      if (!flushPosted_) {
        flushPosted_ = true;
        asio::post(strand_, [self = shared_from_this()] { self->Flush(); });
      }
      return true;
    }
  }
  // Reached with the lock released, because Drop takes mutex_ again in MarkClosed.
  Drop(base::Error::New(base::Format("more than %v messages waiting", limits_.QueueLength)));
  return false;
}

void Connection::GoingAway() {
  asio::post(strand_, [self = shared_from_this()] { self->SendLast(CloseFrame(kGoingAway), errorGoingAway, false); });
}

void Connection::Close() {
  // Marking here, on the caller's thread, makes Send return false as soon as Close returns, though
  // the socket closes later on the strand.
  MarkClosed(errorClosed);
  asio::post(strand_, [self = shared_from_this()] { self->End(errorClosed); });
}

void Connection::ReadFrames() {
  for (int reads = 0; reads < kReadsPerTurn; ++reads) {
    if (ended_) return;
    char chunk[kReadChunk];
    boost::system::error_code ec;
    const std::size_t n = socket_.read_some(asio::buffer(chunk), ec);
    if (ec == asio::error::would_block) return WaitReadable();
    if (ec) return End(ReadError(ec));
    readBuffer_.append(chunk, n);
    if (!HandleFrames()) return;
  }
  // After 16 reads of up to 16 KiB, at most 256 KiB, the rest waits for a new turn so that a busy
  // peer can't starve the loop's other connections.
  asio::post(strand_, [self = shared_from_this()] { self->ReadFrames(); });
}

void Connection::WaitReadable() {
  socket_.async_wait(asio::ip::tcp::socket::wait_read,
                     asio::bind_executor(strand_, [self = shared_from_this()](boost::system::error_code ec) {
                       if (self->ended_) return;
                       if (ec) return self->End(ReadError(ec));
                       self->ReadFrames();
                     }));
}

bool Connection::HandleFrames() {
  for (;;) {
    if (ended_ || ending_) return false;
    const std::string_view data = std::string_view(readBuffer_).substr(readBegin_);
    if (data.size() < 2) break;
    const std::size_t headerSize = 2 + HeaderTail(static_cast<std::uint8_t>(data[1]));
    if (data.size() < headerSize) break;
    const FrameHeader header = DecodeHeader(data.substr(0, headerSize));
    if (!header.Masked) {
      SendLast(CloseFrame(kProtocolError), errorEOF, true);
      return false;
    }
    if (header.Opcode == Opcode::Close) {
      End(errorEOF);
      return false;
    }
    // Tested on the announced length, before any waiting for the payload, so the buffer never
    // collects a frame beyond the limit.
    if (header.Length > kMaxPayloadLength) {
      End(errorFrameTooLarge);
      return false;
    }
    // A masked 5-byte text has a 6-byte header. With 9 bytes present, 9 - 6 = 3 is less than 5, so
    // the frame stays in the buffer until more arrives. The subtraction can't wrap, as the whole
    // header is known to be there.
    if (data.size() - headerSize < header.Length) break;
    std::string payload(data.substr(headerSize, static_cast<std::size_t>(header.Length)));
    readBegin_ += headerSize + static_cast<std::size_t>(header.Length);
    Unmask(payload, header.Mask);
    if (header.Opcode == Opcode::Ping) {
      payload.resize(std::min(payload.size(), kMaxControlPayload));
      Send(std::make_shared<const std::string>(EncodeFrame(Opcode::Pong, payload)));
    } else if (header.Opcode != Opcode::Pong) {
      listener_->OnMessage(shared_from_this(), payload);
    }
  }
  if (readBegin_ == readBuffer_.size()) {
    // Let a large frame's memory go.
    if (readBuffer_.capacity() > 4 * kReadChunk) std::string().swap(readBuffer_);
    readBuffer_.clear();
    readBegin_ = 0;
  } else if (readBegin_ > kReadChunk) {
    readBuffer_.erase(0, readBegin_);
    readBegin_ = 0;
  }
  return true;
}

void Connection::Flush() {
  // While a write is under way, WriteBatch itself takes the queue again before it stops, so
  // nothing is left behind by returning here.
  if (writing_ || ended_) return;
  if (TakeQueued()) WriteBatch();
}

// Replaces batch_, whose strings unwritten_ points into, so it may run only when the previous
// batch is fully written.
bool Connection::TakeQueued() {
  {
    base::MutexLock lock(mutex_);
    flushPosted_ = false;
    batch_.assign(queue_.begin(), queue_.end());
    queue_.clear();
  }
  unwritten_.clear();
  for (const Message& frame : batch_) unwritten_.emplace_back(asio::buffer(*frame));
  return !batch_.empty();
}

// Writes until nothing is queued, in as few calls as the socket allows; then the last frame, if the
// connection is ending.
void Connection::WriteBatch() {
  // Stays true while waiting for the socket to become writable, which keeps Flush and SendLast
  // from starting a second writer in the middle of a frame.
  writing_ = true;
  for (;;) {
    while (!unwritten_.empty()) {
      boost::system::error_code ec;
      const std::size_t n = socket_.write_some(unwritten_, ec);
      if (ec == asio::error::would_block) return WaitWritable();
      // A peer that went away is reported by the read side's failure or by this one, without a drop line.
      if (ec) return End(base::Error::New(ec.message()));
      Written(n);
    }
    if (TakeQueued()) continue;
    // The exchange below empties lastFrame_, so the pass after the close frame has gone out leaves
    // the loop here and ends the connection.
    if (!ending_ || lastFrame_.empty()) break;
    batch_.push_back(std::make_shared<const std::string>(std::exchange(lastFrame_, {})));
    unwritten_.assign(1, asio::buffer(*batch_.back()));
  }
  writing_ = false;
  batch_.clear();
  sendTimer_.cancel();
  if (ending_) End(lastReason_);
}

// Advances past what the socket took. With buffers of 10, 20 and 30 bytes and 25 written, the
// first is removed and the second keeps its last 5 bytes.
void Connection::Written(std::size_t bytes) {
  auto first = unwritten_.begin();
  while (first != unwritten_.end() && bytes >= first->size()) bytes -= (first++)->size();
  unwritten_.erase(unwritten_.begin(), first);
  if (!unwritten_.empty()) unwritten_.front() += bytes;
}

void Connection::WaitWritable() {
  // Setting a new expiry cancels the earlier wait, whose handler then returns on its error. The
  // limit thus restarts each time the socket fills up and doesn't bound the whole batch.
  sendTimer_.expires_after(limits_.SendTimeout);
  sendTimer_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
    if (ec) return;
    self->Drop(errorSendTimeout);
    // Ended here too, as a connection already closing (its last frame queued) is not dropped again: a
    // peer that stopped reading never takes that frame.
    self->End(errorSendTimeout);
  });
  socket_.async_wait(asio::ip::tcp::socket::wait_write,
                     asio::bind_executor(strand_, [self = shared_from_this()](boost::system::error_code ec) {
                       if (self->ended_) return;
                       if (ec) return self->End(base::Error::New(ec.message()));
                       self->WriteBatch();
                     }));
}

void Connection::SendLast(std::string frame, base::Error reason, bool discardQueued) {
  if (ended_ || ending_) return;
  // Closing first means no message can join the queue any more, so the close frame is truly last
  // even when the queued messages are still to be written.
  MarkClosed(reason, discardQueued);
  ending_ = true;
  lastFrame_ = std::move(frame);
  lastReason_ = std::move(reason);
  if (!writing_) WriteBatch();
}

bool Connection::MarkClosed(const base::Error& reason, bool discardQueued) {
  base::MutexLock lock(mutex_);
  // The first reason wins. Later calls change neither the reason nor the queue.
  if (closed_) return false;
  closed_ = true;
  closeReason_ = reason;
  if (discardQueued) queue_.clear();
  return true;
}

// The log line goes first, so it comes before the lines of the connection's end.
void Connection::Drop(const base::Error& reason) {
  if (!MarkClosed(reason)) return;
  logging::Warn("[ws] --- dropped %v: %v", remoteAddress_, reason);
  asio::post(strand_, [self = shared_from_this(), reason] { self->End(reason); });
}

void Connection::End(const base::Error& reason) {
  if (ended_) return;
  ended_ = true;
  MarkClosed(reason);
  base::Error why;
  {
    base::MutexLock lock(mutex_);
    // This may differ from the argument: if an overflow marked the connection closed and a read
    // then fails before the posted End runs, the listener still hears of the overflow.
    why = closeReason_;
  }
  sendTimer_.cancel();
  boost::system::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  // Closing cancels the pending socket waits; their handlers find ended_ set and return.
  socket_.close(ignored);
  listener_->OnClose(shared_from_this(), why);
  if (onEnded_) std::exchange(onEnded_, {})();
}

}  // namespace http::websocket
