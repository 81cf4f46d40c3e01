/*
 * Runs a loop with one pending accept at a time: each completion hands the socket on or drops it,
 * then starts the next accept, at once or through the timer when resources ran out. Close breaks
 * the loop. The handlers capture this, so the acceptor must outlive them.
 */
#include "http/acceptor.h"

#include "http/connection_registry.h"
#include "log/log.h"
#include "base/format.h"

namespace http {

namespace asio = boost::asio;

namespace {

// How soon to try again once an idle connection was asked to close, and when none could be.
constexpr std::chrono::milliseconds kAfterEviction{1};
constexpr std::chrono::milliseconds kWhenNoneIdle{50};

bool OutOfResources(const boost::system::error_code& ec) {
  return ec == asio::error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system ||
         ec == asio::error::no_buffer_space || ec == asio::error::no_memory;
}

}  // namespace

// retry_ takes its executor from the member acceptor_, not from the moved-from parameter; this
// relies on acceptor_ being declared first.
Acceptor::Acceptor(asio::ip::tcp::acceptor acceptor, ConnectionRegistry& registry, std::size_t maxConnections,
                   NextLoop nextLoop, Accepted accepted)
    : acceptor_(std::move(acceptor)),
      retry_(acceptor_.get_executor()),
      registry_(registry),
      maxConnections_(maxConnections),
      nextLoop_(std::move(nextLoop)),
      accepted_(std::move(accepted)) {}

void Acceptor::Close() {
  boost::system::error_code ignored;
  acceptor_.close(ignored);
  retry_.cancel();
}

void Acceptor::Accept() {
  acceptor_.async_accept(nextLoop_(), [this](boost::system::error_code ec, asio::ip::tcp::socket socket) {
    // A completion can already be queued as a success when Close runs, so the open check is needed
    // besides operation_aborted.
    if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
    if (!ec) {
      // At the cap with nothing idle, the socket is not handed on, and its destruction with the
      // handler closes the connection.
      if (registry_.Size() < maxConnections_ ||
          MakeRoom(std::to_string(maxConnections_) + " connections open", "the new one is turned away")) {
        accepted_(std::move(socket));
      }
      return Accept();
    }
    if (!OutOfResources(ec)) {
      Warn("[http] accept: " + ec.message());
      return Accept();
    }
    Retry(MakeRoom("accept: " + ec.message(), "new clients wait") ? kAfterEviction : kWhenNoneIdle);
  });
}

void Acceptor::Retry(std::chrono::milliseconds after) {
  retry_.expires_after(after);
  retry_.async_wait([this](boost::system::error_code ec) {
    if (!ec && acceptor_.is_open()) Accept();
  });
}

bool Acceptor::MakeRoom(const std::string& why, const char* otherwise) {
  const bool evicted = registry_.EvictOldestIdle();
  Warn(base::Format("[http] %v: %v", why,
                    evicted ? "closing the oldest idle connection" : base::Format("none is idle; %v", otherwise)));
  return evicted;
}

void Acceptor::Warn(const std::string& text) {
  const auto now = std::chrono::steady_clock::now();
  // The limit covers all texts together, so a different warning within the same second is dropped
  // too.
  if (now - lastWarning_ < std::chrono::seconds(1)) return;
  lastWarning_ = now;
  logging::Warn("%v", text);
}

}  // namespace http
