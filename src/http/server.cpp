#include "http/server.h"

#include <algorithm>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>

#include "http/acceptor.h"
#include "http/connection.h"
#include "http/endpoint.h"
#include "platform/listen_socket.h"
#include "platform/process.h"
#include "platform/processors.h"
#include "base/format.h"
#include "base/text.h"

namespace http {

namespace {

namespace asio = boost::asio;
using TCP = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// The loops only move bytes between sockets and files, each faster than any front end asks, so a loop more
// than the load keeps busy only costs a thread's wake-up for each request it gets: with a loop for each of
// 15 processors, GET /info took twice nginx's processor time per request. Two, so that one stays free
// while the other is in a long send; one on a single processor (or CPU affinity mask).
constexpr unsigned kMaxLoops = 2;
std::size_t LoopCount() { return std::min(platform::AvailableProcessors(), kMaxLoops); }

// Handlers may wait on locks, disks and folder walks; a few per processor keep the cores busy.
std::size_t HandlerThreads() { return std::max<std::size_t>(8, 4 * platform::AvailableProcessors()); }

// How long the grace lasts, at a stop, for answers under way and WebSocket close frames; and then for
// what was closed by force.
constexpr std::chrono::milliseconds kStopGrace{500};

// Deadlines are checked often enough for the shortest time-out: a quarter of it, 10 ms to 1 s.
Clock::duration SweepPeriod(const Limits& limits) {
  const auto shortest = std::min({limits.HeadTimeout, limits.BodyTimeout, limits.IdleTimeout, limits.AnswerTimeout});
  // The default time-outs give 30 s / 4 = 7.5 s, cut to 1 s; a shortest time-out of 20 ms gives 5
  // ms, raised to 10 ms.
  return std::clamp<Clock::duration>(shortest / 4, std::chrono::milliseconds(10), std::chrono::seconds(1));
}

base::Error ListenOn(asio::io_context& io, const asio::ip::address& address, unsigned short port, TCP::acceptor& out,
                     boost::system::error_code& ec) {
  const TCP::endpoint endpoint(address, port);
  TCP::acceptor acceptor(io);
  const char* step = "socket";
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) {
    platform::ClaimPort(acceptor, ec);
    if (address.is_v6()) acceptor.set_option(asio::ip::v6_only(true), ec);
    step = "bind";
    acceptor.bind(endpoint, ec);
  }
  if (!ec) {
    step = "listen";
    acceptor.listen(asio::socket_base::max_listen_connections, ec);
  }
  if (ec) return base::Error::New(base::Format("listen tcp %s: %s: %s", EndpointText(endpoint), step, ec.message()));
  out = std::move(acceptor);
  return {};
}

}  // namespace

std::string ListenAddress::Text() const { return base::BracketHost(Host) + ":" + std::to_string(Port); }

Server::Server(Engine& engine, Limits limits)
    : engine_(engine),
      limits_(limits),
      loops_([] {
        std::vector<std::unique_ptr<asio::io_context>> loops;
        // The hint 1 tells asio that a single thread runs each loop.
        for (std::size_t i = 0; i < LoopCount(); ++i) loops.push_back(std::make_unique<asio::io_context>(1));
        return loops;
      }()),
      sweepTimer_(*loops_.front()),
      handlers_(HandlerThreads()) {
  // Without a guard, run() would return as soon as its loop had nothing to do, and that loop's
  // thread would end.
  for (auto& loop : loops_) keepRunning_.push_back(asio::make_work_guard(*loop));
}

Server::~Server() { Stop(); }

base::Error Server::Start(const ListenAddress& address) {
  // A peer that leaves mid-answer must fail the write, not end the process.
  platform::IgnoreBrokenPipe();
  DebugPrint(base::Format("Listening and serving HTTP on %s\n", address.Text()));
  if (base::Error err = Listen(address)) {
    DebugPrint(base::Format("[ERROR] %v\n", err));
    acceptors_.clear();
    return err;
  }
  for (auto& acceptor : acceptors_) acceptor->Start();
  Sweep();
  for (auto& loop : loops_) threads_.emplace_back([&loop] { loop->run(); });
  return {};
}

unsigned short Server::Port() const { return acceptors_.empty() ? 0 : acceptors_.front()->Port(); }

base::Error Server::Listen(const ListenAddress& address) {
  if (address.Port < 0 || address.Port > 65535)
    return base::Error::New(base::Format("listen tcp: address %s: invalid port", address.Text()));
  asio::io_context& io = *loops_.front();
  auto add = [this](TCP::acceptor acceptor) {
    acceptors_.push_back(std::make_unique<Acceptor>(
        std::move(acceptor), registry_, limits_.MaxConnections, [this]() -> asio::io_context& { return NextLoop(); },
        [this](TCP::socket socket) { Accepted(std::move(socket)); }));
  };
  boost::system::error_code ec;
  TCP::acceptor acceptor(io);
  const auto port = static_cast<unsigned short>(address.Port);
  if (address.Host.empty()) {
    engine_.CheckHost(true);
    if (base::Error err = ListenOn(io, asio::ip::address_v4::loopback(), port, acceptor, ec)) return err;
    const unsigned short got = acceptor.local_endpoint().port();
    add(std::move(acceptor));
    TCP::acceptor v6(io);
    if (base::Error err = ListenOn(io, asio::ip::address_v6::loopback(), got, v6, ec)) {
      if (ec != asio::error::address_family_not_supported && ec != boost::system::errc::address_not_available)
        return err;
      return {};  // no IPv6 on this machine
    }
    add(std::move(v6));
    return {};
  }
  asio::ip::address host = asio::ip::make_address(address.Host, ec);
  if (ec) {
    TCP::resolver resolver(io);
    auto results = resolver.resolve(address.Host, "", ec);
    if (ec || results.empty())
      return base::Error::New(base::Format("listen tcp %s: lookup %s: %s", address.Text(), address.Host, ec.message()));
    host = results.begin()->endpoint().address();
  }
  engine_.CheckHost(host.is_loopback());
  if (base::Error err = ListenOn(io, host, port, acceptor, ec)) return err;
  add(std::move(acceptor));
  return {};
}

// Hands out the loops in turn: with 4 loops the indexes run 0, 1, 2, 3, 0.
asio::io_context& Server::NextLoop() { return *loops_[nextLoop_++ % loops_.size()]; }

void Server::Accepted(TCP::socket socket) {
  auto connection =
      std::make_shared<Connection>(std::move(socket), ConnectionServices{engine_, handlers_, registry_, limits_});
  registry_.Add(*connection);
  connection->Start();
}

void Server::Sweep() {
  registry_.Sweep();
  sweepTimer_.expires_after(SweepPeriod(limits_));
  sweepTimer_.async_wait([this](boost::system::error_code ec) {
    // Cancelling the timer delivers an error here, which ends the chain of sweeps.
    if (!ec) Sweep();
  });
}

void Server::Stop() {
  // Covers a server that never started and a second call, as when the destructor follows an
  // explicit Stop. Stop joins the loop and handler threads, so it must not be called from one of
  // them.
  if (threads_.empty()) return;
  // Posted because the acceptors and the timer are used on the first loop's thread and asio
  // objects do not allow concurrent use.
  asio::post(*loops_.front(), [this] {
    for (auto& acceptor : acceptors_) acceptor->Close();
    sweepTimer_.cancel();
  });
  registry_.ShutdownAll();
  if (!registry_.WaitUntilEmpty(Clock::now() + kStopGrace)) {
    registry_.CloseAll();
    // The result is not looked at: after two waits of at most 500 ms each, the shutdown goes on.
    registry_.WaitUntilEmpty(Clock::now() + kStopGrace);
  }
  handlers_.stop();
  // Handlers already running are waited for without a time limit, while the loops still run;
  // queued ones that have not begun are dropped.
  handlers_.join();
  // stop() makes run() return in spite of the work guards.
  for (auto& loop : loops_) loop->stop();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

}  // namespace http
