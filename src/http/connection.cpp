#include "http/connection.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/error.hpp>

#include "http/answer_head.h"
#include "http/connection_registry.h"
#include "http/endpoint.h"
#include "http/engine.h"
#include "http/request_parser.h"
#include "platform/send_file.h"
#include "http/url.h"
#include "http/websocket/connection.h"
#include "log/log.h"
#include "base/duration.h"

namespace http {

namespace {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;
using TCP = asio::ip::tcp;

// How much a read takes at most: small while heads come, so an idle connection holds little; more
// for a body.
constexpr std::size_t kHeadChunk = 2 << 10;
constexpr std::size_t kBodyChunk = 64 << 10;
// Requests answered in a row without returning to the loop, so a pipelining client cannot grow the stack.
constexpr int kMaxDepth = 8;
// A file part goes out in turns of this much at most: a download to a fast reader would otherwise keep
// the socket writable and the loop's thread in one long send, while the loop's other connections wait.
constexpr uint64_t kFileTurn = 2 << 20;

}  // namespace

// Idle from the start; a connection that has not yet run on its loop counts as the one active last.
Connection::Connection(TCP::socket socket, ConnectionServices services)
    : socket_(std::move(socket)),
      executor_(socket_.get_executor()),
      services_(services),
      lastActive_(Clock::now().time_since_epoch().count()) {}

Connection::~Connection() { services_.Registry.Remove(*this); }

void Connection::Start() {
  asio::post(executor_, [self = shared_from_this()] {
    base::MutexLock lock(self->mutex_);
    boost::system::error_code ec;
    self->socket_.set_option(TCP::no_delay(true), ec);
    self->socket_.non_blocking(true, ec);
    const TCP::endpoint peer = self->socket_.remote_endpoint(ec);
    if (!ec) {
      self->remote_ = EndpointText(peer);
      self->remoteIsLoopback_ = IsLoopbackAddress(peer.address());
    }
    self->BeginRequest(true);
  });
}

void Connection::SetPhase(Phase phase, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = timeout.count() > 0 ? Clock::now() + timeout : Clock::time_point::max();
  deadline_.store(deadline.time_since_epoch().count(), std::memory_order_relaxed);
  phase_.store(phase, std::memory_order_relaxed);
}

// A fresh connection gets the head time-out for its first request; a kept-alive one the idle time-out
// until the next request's first byte.
void Connection::BeginRequest(bool fresh) {
  parser_.emplace(services_.Limits.HeadLimit, services_.Limits.BodyLimit);
  ctx_.reset();
  request_ = Request{};
  SetPhase(Phase::Idle, fresh ? services_.Limits.HeadTimeout : services_.Limits.IdleTimeout);
  if (buffer_.size() == 0) {
    // A body's read buffer goes back before the connection idles.
    if (buffer_.capacity() > 4 * kHeadChunk) buffer_.shrink_to_fit();
    return Read();
  }
  SetPhase(Phase::Head, services_.Limits.HeadTimeout);
  Parse();
}

// Asio reads at once when bytes may be there, and otherwise waits for them.
void Connection::Read() {
  const std::size_t chunk = CurrentPhase() == Phase::Body ? kBodyChunk : kHeadChunk;
  socket_.async_read_some(buffer_.prepare(chunk),
                          [self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
                            base::MutexLock lock(self->mutex_);
                            self->depth_ = 0;
                            if (self->CurrentPhase() == Phase::Closed) return;
                            if (ec) return self->ReadFailed(ec);
                            self->buffer_.commit(n);
                            self->Received();
                          });
}

void Connection::ReadFailed(const boost::system::error_code& ec) {
  if (!parser_->got_some()) return CloseSocket(TCP::socket::shutdown_send);
  boost::system::error_code eofEc;
  if (ec == asio::error::eof) {
    parser_->put_eof(eofEc);
    if (!eofEc) return Dispatch();
  }
  Unreadable(eofEc ? eofEc : ec);
}

void Connection::Received() {
  if (CurrentPhase() == Phase::Idle) SetPhase(Phase::Head, services_.Limits.HeadTimeout);
  if (CurrentPhase() == Phase::Body) SetPhase(Phase::Body, services_.Limits.BodyTimeout);
  Parse();
}

// Feeds the parser from the buffer; an incomplete head stays there and is presented again whole with the
// bytes that follow.
void Connection::Parse() {
  while (!parser_->is_done() && buffer_.size() > 0) {
    const bool hadHead = parser_->is_header_done();
    boost::system::error_code ec;
    buffer_.consume(parser_->put(buffer_.data(), ec));
    if (ec == bhttp::error::need_more) break;
    if (ec) return Unreadable(ec);
    if (!hadHead && parser_->is_header_done()) {
      if (!parser_->is_done()) SetPhase(Phase::Body, services_.Limits.BodyTimeout);
      if (parser_->ExpectsContinue()) {
        head_ = "HTTP/1.1 100 Continue\r\n\r\n";
        return Write(Then::GoOnReading);
      }
    }
  }
  if (parser_->is_done()) return Dispatch();
  Read();
}

void Connection::Dispatch() {
  SetPhase(Phase::Handler, {});
  lastActive_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
  keepAlive_ = parser_->keep_alive();
  request_ = std::move(parser_->Request());
  request_.Remote = remote_;
  request_.RemoteIsLoopback = remoteIsLoopback_;
  Target target = SplitTarget(request_.Target);
  request_.Query = std::move(target.Query);
  ctx_.emplace(request_);
  std::optional<std::string> decoded = PathUnescape(target.Path);
  if (!decoded) {
    request_.Path = target.Path;
    ctx_->AbortWithError(400, base::Error::New("invalid URL escape in " + target.Path));
    services_.Engine.Log(*ctx_);
    return WriteAnswer();
  }
  request_.Path = std::move(*decoded);
  const Router::Route* route = services_.Engine.Route(*ctx_);
  if (!route) return WriteAnswer();
  if (route->RunOn == RunOn::Loop) {
    ctx_->SetMayWait(false);
    if (services_.Engine.Run(*ctx_, *route)) return Answered();
  }
  // The handler runs without the connection's lock, touching only its request and answer; then this
  // thread goes on with the answer as the loop would, saving a hop back to the loop.
  ctx_->SetMayWait(true);
  asio::post(services_.Handlers, [self = shared_from_this(), route] {
    self->services_.Engine.Run(*self->ctx_, *route);
    base::MutexLock lock(self->mutex_);
    self->depth_ = 0;
    self->Answered();
  });
}

// A request that could not be read whole: answer what can be answered and log it; then close.
void Connection::Unreadable(const boost::system::error_code& ec) {
  SetPhase(Phase::Handler, {});
  // What the parser read of the head, if anything, names the request in the log.
  request_ = std::move(parser_->Request());
  request_.Remote = remote_;
  request_.Path = SplitTarget(request_.Target).Path;
  request_.Version = 11;
  keepAlive_ = false;
  buffer_.clear();
  ctx_.emplace(request_);
  ctx_->AbortWithError(UnreadableStatus(ec), base::Error::New(ec.message()));
  services_.Engine.Log(*ctx_);
  WriteAnswer();
}

void Connection::Answered() {
  if (CurrentPhase() == Phase::Closed) return;
  if (const WebSocketUpgrade* upgrade = ctx_->PendingUpgrade()) return StartWebSocket(*upgrade);
  WriteAnswer();
}

void Connection::WriteAnswer() {
  answer_ = ctx_->TakeAnswer();
  head_ = AnswerHead(answer_, request_.Version, keepAlive_ && !closing_, CurrentHTTPDate());
  // The answer to HEAD carries its head alone, whatever the handler wrote.
  if (request_.Method == "HEAD") {
    answer_.Body.clear();
    answer_.File.reset();
  }
  Write(Then::NextRequest);
}

void Connection::StartWebSocket(const WebSocketUpgrade& upgrade) {
  if (!upgrade.Accepted) {
    head_ = upgrade.Reply;
    return Write(Then::CloseAndLog);
  }
  SetPhase(Phase::WebSocket, {});
  websocket_ = std::make_shared<websocket::Connection>(std::move(socket_), remote_,
                                                       boost::beast::buffers_to_string(buffer_.data()),
                                                       upgrade.Listener, services_.Limits.Websocket);
  buffer_.clear();
  buffer_.shrink_to_fit();
  websocket_->Start(upgrade.Reply, [self = shared_from_this()] {
    asio::post(self->executor_, [self] {
      base::MutexLock lock(self->mutex_);
      self->WebSocketEnded();
    });
  });
}

// The request log line of a WebSocket shows the whole life of the connection.
void Connection::WebSocketEnded() {
  websocket_.reset();
  SetPhase(Phase::Closed, {});
  services_.Registry.Remove(*this);
  services_.Engine.Log(*ctx_);
}

// Writes head_, then the answer's body parts.
void Connection::Write(Then then) {
  then_ = then;
  unwritten_.assign(1, asio::buffer(head_));
  nextPart_ = 0;
  fileSent_ = 0;
  SetPhase(then == Then::GoOnReading ? CurrentPhase() : Phase::Answer, services_.Limits.AnswerTimeout);
  WriteMore();
}

void Connection::WriteMore() {
  for (;;) {
    // Text parts go out with what waits before them, in one gathered write.
    const std::string* bytes;
    while (nextPart_ < answer_.Body.size() && (bytes = TextOf(answer_.Body[nextPart_]))) {
      unwritten_.emplace_back(asio::buffer(*bytes));
      ++nextPart_;
    }
    if (unwritten_.empty()) {
      if (nextPart_ == answer_.Body.size()) return WriteDone();
      if (!SendFilePart()) return;
      continue;
    }
    // A head followed by a file part waits for the file's first bytes, so both leave in one segment.
    const bool fileFollows = nextPart_ < answer_.Body.size();
    boost::system::error_code ec;
    std::size_t n = socket_.send(unwritten_, fileFollows ? platform::kMoreFollows : 0, ec);
    if (ec == asio::error::would_block) return WaitWritable();
    // The peer left: the request is logged already; nothing more can be said to it.
    if (ec) return CloseSocket(TCP::socket::shutdown_send);
    SetPhase(CurrentPhase(), services_.Limits.AnswerTimeout);
    auto first = unwritten_.begin();
    while (first != unwritten_.end() && n >= first->size()) n -= (first++)->size();
    unwritten_.erase(unwritten_.begin(), first);
    if (!unwritten_.empty()) unwritten_.front() += n;
  }
}

// True when the file part is out; false when waiting for the socket, for the loop's next turn, or failed.
bool Connection::SendFilePart() {
  const FileRange& range = std::get<FileRange>(answer_.Body[nextPart_]);
  const uint64_t turn = std::min(range.Length - fileSent_, kFileTurn);
  const platform::SendFileResult result = platform::SendFile(socket_, *answer_.File, range.Offset + fileSent_, turn);
  fileSent_ += result.Sent;
  if (result.Sent > 0) SetPhase(CurrentPhase(), services_.Limits.AnswerTimeout);
  if (result.Error) {
    CloseSocket(TCP::socket::shutdown_send);
    return false;
  }
  if (fileSent_ == range.Length) {
    ++nextPart_;
    fileSent_ = 0;
    return true;
  }
  // A whole turn went out: the socket may take more at once, after what else waits on the loop.
  if (result.Sent == turn) {
    asio::post(executor_, [self = shared_from_this()] { self->ResumeWriting({}); });
  } else {
    WaitWritable();
  }
  return false;
}

void Connection::WaitWritable() {
  socket_.async_wait(TCP::socket::wait_write,
                     [self = shared_from_this()](boost::system::error_code ec) { self->ResumeWriting(ec); });
}

void Connection::ResumeWriting(const boost::system::error_code& ec) {
  base::MutexLock lock(mutex_);
  depth_ = 0;
  if (CurrentPhase() == Phase::Closed) return;
  if (ec) return CloseSocket(TCP::socket::shutdown_send);
  WriteMore();
}

void Connection::WriteDone() {
  answer_ = Answer{};
  unwritten_.clear();
  switch (then_) {
    case Then::GoOnReading: return Parse();
    case Then::CloseAndLog: CloseSocket(TCP::socket::shutdown_both); return services_.Engine.Log(*ctx_);
    case Then::NextRequest: break;
  }
  if (!keepAlive_ || closing_) return CloseSocket(TCP::socket::shutdown_send);
  if (++depth_ < kMaxDepth) return BeginRequest(false);
  depth_ = 0;
  asio::post(executor_, [self = shared_from_this()] {
    base::MutexLock lock(self->mutex_);
    self->BeginRequest(false);
  });
}

void Connection::CloseSocket(asio::socket_base::shutdown_type how) {
  if (CurrentPhase() == Phase::Closed) return;
  SetPhase(Phase::Closed, {});
  boost::system::error_code ignored;
  socket_.shutdown(how, ignored);
  socket_.close(ignored);
  answer_ = Answer{};
  services_.Registry.Remove(*this);
}

// The registry may call these while the last owner lets the connection go.
void Connection::Evict() {
  auto self = weak_from_this().lock();
  if (!self) return;
  evicting_.store(true, std::memory_order_relaxed);
  asio::post(executor_, [self] {
    base::MutexLock lock(self->mutex_);
    if (self->CurrentPhase() == Phase::Idle) self->CloseSocket(TCP::socket::shutdown_send);
    self->evicting_.store(false, std::memory_order_relaxed);
  });
}

void Connection::TimeOut() {
  auto self = weak_from_this().lock();
  if (!self) return;
  asio::post(executor_, [self] {
    base::MutexLock lock(self->mutex_);
    self->TimedOut();
  });
}

void Connection::TimedOut() {
  if (Clock::now() < Deadline()) return;
  const char* what = nullptr;
  std::chrono::milliseconds limit{};
  switch (CurrentPhase()) {
    case Phase::Idle: return CloseSocket(TCP::socket::shutdown_send);
    case Phase::Head:
      what = "request head not complete within %v";
      limit = services_.Limits.HeadTimeout;
      break;
    case Phase::Body:
      what = "request body made no progress for %v";
      limit = services_.Limits.BodyTimeout;
      break;
    case Phase::Answer:
      what = "answer made no progress for %v";
      limit = services_.Limits.AnswerTimeout;
      break;
    default: return;
  }
  logging::Warn("[http] %v closed: %v", remote_, base::Format(what, base::FormatDuration(limit)));
  CloseSocket(TCP::socket::shutdown_send);
}

void Connection::Shutdown() {
  auto self = weak_from_this().lock();
  if (!self) return;
  asio::post(executor_, [self] {
    base::MutexLock lock(self->mutex_);
    switch (self->CurrentPhase()) {
      case Phase::Idle:
      case Phase::Head:
      case Phase::Body: return self->CloseSocket(TCP::socket::shutdown_send);
      case Phase::WebSocket: return self->websocket_->GoingAway();
      default: self->closing_ = true;
    }
  });
}

void Connection::Close() {
  auto self = weak_from_this().lock();
  if (!self) return;
  asio::post(executor_, [self] {
    base::MutexLock lock(self->mutex_);
    if (self->CurrentPhase() == Phase::WebSocket) return self->websocket_->Close();
    self->CloseSocket(TCP::socket::shutdown_both);
  });
}

}  // namespace http
