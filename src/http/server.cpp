// The only translation unit that sees Boost.Beast and Boost.Asio: listening, the connection loop and
// the socket side of Transport.
#include "http/server.h"

#include <array>
#include <sys/sendfile.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <csignal>
#include <future>
#include <memory>
#include <thread>

#include "http/hijack.h"
#include "http/http_date.h"
#include "http/url.h"
#include "util/format.h"

namespace http {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;

constexpr std::size_t kHeaderLimit = 1 << 20;
constexpr std::uint64_t kBodyLimit = 64ull << 20;
// Bodies smaller than this are sent together with the head in one write.
constexpr std::size_t kCoalesceLimit = 64 << 10;

std::string EndpointText(const tcp::endpoint& ep) {
  std::string address = ep.address().to_string();
  if (ep.address().is_v6()) address = "[" + address + "]";
  return address + ":" + std::to_string(ep.port());
}

// The Date header's value, formatted once per second per thread.
const std::string& CurrentHttpDate() {
  thread_local std::time_t cached_second = -1;
  thread_local std::string cached_text;
  std::time_t now = std::time(nullptr);
  if (now != cached_second) {
    cached_text = FormatHttpDate(now);
    cached_second = now;
  }
  return cached_text;
}

// The socket side of one connection: answers are gathered and written in as few calls as possible.
// Write failures are remembered and end the connection; they never reach the handler.
class SocketTransport final : public Transport {
 public:
  SocketTransport(tcp::socket& socket, beast::flat_buffer& buffer, std::string remote)
      : socket_(socket), buffer_(buffer), remote_(std::move(remote)) {}

  // head_only: the answer to HEAD carries its head alone, whatever the handler writes.
  void Reset(unsigned version, bool keep_alive, bool head_only) {
    version_ = version;
    keep_alive_ = keep_alive;
    head_only_ = head_only;
  }
  bool failed() const { return failed_; }

  void WriteHead(int status, const Headers& headers, uint64_t content_length) override {
    bhttp::response<bhttp::empty_body> res;
    res.version(version_);
    res.result(static_cast<unsigned>(status));
    for (const auto& [name, value] : headers) res.insert(name, value);
    res.set(bhttp::field::date, CurrentHttpDate());
    if (status >= 200 && status != 204 && status != 304) res.content_length(content_length);
    res.keep_alive(keep_alive_);
    bhttp::response_serializer<bhttp::empty_body> serializer{res};
    beast::error_code ec;
    while (!serializer.is_done() && !ec) {
      serializer.next(ec, [&](beast::error_code&, const auto& buffers) {
        for (auto b : beast::buffers_range_ref(buffers)) pending_.append(static_cast<const char*>(b.data()), b.size());
        serializer.consume(beast::buffer_bytes(buffers));
      });
    }
  }

  void WriteBody(std::string_view bytes) override {
    if (head_only_) return;
    if (pending_.size() + bytes.size() < kCoalesceLimit) {
      pending_.append(bytes);
      return;
    }
    // A large body goes out from where it lies, behind the pending head, in one gathered write.
    if (!failed_) {
      beast::error_code ec;
      const std::array<asio::const_buffer, 2> buffers{asio::buffer(pending_), asio::buffer(bytes)};
      asio::write(socket_, buffers, ec);
      if (ec) failed_ = true;
    }
    pending_.clear();
  }

  void WriteFile(int fd, uint64_t offset, uint64_t length) override {
    if (head_only_) return;
    Flush();
    off_t at = static_cast<off_t>(offset);
    while (length > 0 && !failed_) {
      ssize_t n = ::sendfile(socket_.native_handle(), fd, &at, std::min<uint64_t>(length, 1 << 30));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) failed_ = true;
      else length -= static_cast<uint64_t>(n);
    }
  }

  HijackedConnection Hijack() override {
    Flush();
    std::string buffered = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    return {socket_, remote_, std::move(buffered)};
  }

  void Flush() {
    if (pending_.empty() || failed_) return pending_.clear();
    beast::error_code ec;
    asio::write(socket_, asio::buffer(pending_), ec);
    if (ec) failed_ = true;
    pending_.clear();
  }

 private:
  tcp::socket& socket_;
  beast::flat_buffer& buffer_;
  std::string remote_;
  std::string pending_;
  unsigned version_ = 11;
  bool keep_alive_ = true;
  bool head_only_ = false;
  bool failed_ = false;
};

Request ToRequest(const bhttp::request<bhttp::string_body>& req, const std::string& remote) {
  Request r;
  r.method = std::string(req.method_string());
  r.target = std::string(req.target());
  r.version = static_cast<int>(req.version());
  r.remote = remote;
  r.headers.reserve(8);
  for (const auto& field : req) r.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  return r;
}

// A request that could not be read whole: answer what can be answered and log it.
void AnswerUnreadable(const Engine& engine, SocketTransport& transport, const bhttp::request_parser<bhttp::string_body>& parser,
                      const beast::error_code& ec, const std::string& remote) {
  Request request;
  request.remote = remote;
  if (parser.is_header_done()) {
    request = ToRequest(parser.get(), remote);
    request.path = SplitTarget(request.target).path;
  }
  int status = ec == bhttp::error::header_limit ? 431 : ec == bhttp::error::body_limit ? 413 : 400;
  transport.Reset(11, false, false);
  Context ctx(request, transport);
  ctx.AbortWithError(status, util::Error::New(ec.message()));
  transport.Flush();
  engine.Log(ctx);
}

// Reads the request head, lets a client waiting on "Expect: 100-continue" go on, then reads the body.
void ReadRequest(tcp::socket& socket, beast::flat_buffer& buffer, bhttp::request_parser<bhttp::string_body>& parser,
                 beast::error_code& ec) {
  bhttp::read_header(socket, buffer, parser, ec);
  if (ec) return;
  if (beast::iequals(parser.get()[bhttp::field::expect], "100-continue")) {
    asio::write(socket, asio::buffer(std::string_view("HTTP/1.1 100 Continue\r\n\r\n")), ec);
    if (ec) return;
  }
  if (!parser.is_done()) bhttp::read(socket, buffer, parser, ec);
}

void ServeConnection(const Engine& engine, tcp::socket socket) {
  beast::error_code ec;
  socket.set_option(tcp::no_delay(true), ec);
  const auto peer = socket.remote_endpoint(ec);
  const std::string remote = ec ? std::string() : EndpointText(peer);
  beast::flat_buffer buffer;
  SocketTransport transport(socket, buffer, remote);
  for (;;) {
    bhttp::request_parser<bhttp::string_body> parser;
    parser.header_limit(kHeaderLimit);
    parser.body_limit(kBodyLimit);
    ReadRequest(socket, buffer, parser, ec);
    if (ec) {
      if (parser.got_some() && ec != bhttp::error::end_of_stream) AnswerUnreadable(engine, transport, parser, ec, remote);
      break;
    }
    auto& req = parser.get();
    Request request = ToRequest(req, remote);
    request.body = std::move(req.body());
    transport.Reset(req.version(), req.keep_alive(), req.method() == bhttp::verb::head);
    Target target = SplitTarget(request.target);
    request.query = std::move(target.query);
    auto decoded = PathUnescape(target.path);
    Context ctx(request, transport);
    if (!decoded) {
      request.path = target.path;
      ctx.AbortWithError(400, util::Error::New("invalid URL escape in " + target.path));
      transport.Flush();
      engine.Log(ctx);
      continue;
    }
    request.path = std::move(*decoded);
    engine.Handle(ctx);
    if (ctx.Hijacked()) {
      socket.shutdown(tcp::socket::shutdown_both, ec);
      socket.close(ec);
      engine.Log(ctx);
      return;
    }
    transport.Flush();
    if (transport.failed() || !req.keep_alive()) break;
  }
  socket.shutdown(tcp::socket::shutdown_send, ec);
  socket.close(ec);
}

struct ListenAddress {
  std::string host;
  std::string port;
};

ListenAddress SplitAddress(std::string_view address) {
  std::size_t colon = address.rfind(':');
  if (colon == std::string_view::npos) return {std::string(address), ""};
  std::string host(address.substr(0, colon));
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return {host, std::string(address.substr(colon + 1))};
}

util::Error Listen(asio::io_context& io, const asio::ip::address& address, unsigned short port,
                   std::unique_ptr<tcp::acceptor>& out, beast::error_code& ec) {
  tcp::endpoint endpoint(address, port);
  auto acceptor = std::make_unique<tcp::acceptor>(io);
  const char* step = "socket";
  acceptor->open(endpoint.protocol(), ec);
  if (!ec) {
    acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
    if (address.is_v6()) acceptor->set_option(asio::ip::v6_only(true), ec);
    step = "bind";
    acceptor->bind(endpoint, ec);
  }
  if (!ec) {
    step = "listen";
    acceptor->listen(asio::socket_base::max_listen_connections, ec);
  }
  if (ec) return util::Error::New(util::Format("listen tcp %s: %s: %s", EndpointText(endpoint), step, ec.message()));
  out = std::move(acceptor);
  return {};
}

[[noreturn]] void AcceptLoop(const Engine& engine, tcp::acceptor& acceptor) {
  for (;;) {
    beast::error_code ec;
    tcp::socket socket = acceptor.accept(ec);
    if (ec) {
      // Out of descriptors or an aborted handshake: pause and go on accepting.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    std::thread(ServeConnection, std::cref(engine), std::move(socket)).detach();
  }
}

util::Error OpenListeners(asio::io_context& io, const std::string& address, Engine& engine,
                          std::vector<std::unique_ptr<tcp::acceptor>>& acceptors) {
  ListenAddress parts = SplitAddress(address);
  int32_t port = -1;
  try {
    std::size_t used = 0;
    port = std::stoi(parts.port, &used);
    if (used != parts.port.size()) port = -1;
  } catch (const std::exception&) {
  }
  if (port < 0 || port > 65535) return util::Error::New(util::Format("listen tcp: address %s: invalid port", address));
  const auto p = static_cast<unsigned short>(port);
  beast::error_code ec;
  acceptors.emplace_back();
  if (parts.host.empty()) {
    engine.CheckHost(true);
    if (auto err = Listen(io, asio::ip::address_v4::loopback(), p, acceptors.back(), ec)) return err;
    const unsigned short got = acceptors.back()->local_endpoint().port();
    acceptors.emplace_back();
    if (auto err = Listen(io, asio::ip::address_v6::loopback(), got, acceptors.back(), ec)) {
      if (ec != asio::error::address_family_not_supported && ec != boost::system::errc::address_not_available) return err;
      acceptors.pop_back();  // no IPv6 on this machine
    }
    return {};
  }
  asio::ip::address host = asio::ip::make_address(parts.host, ec);
  if (ec) {
    tcp::resolver resolver(io);
    auto results = resolver.resolve(parts.host, "", ec);
    if (ec || results.empty())
      return util::Error::New(util::Format("listen tcp %s: lookup %s: %s", address, parts.host, ec.message()));
    host = results.begin()->endpoint().address();
  }
  engine.CheckHost(host.is_loopback());
  return Listen(io, host, p, acceptors.back(), ec);
}

}  // namespace

util::Error Serve(Engine& engine, std::string_view address) {
  // A peer that leaves mid-answer must fail the write, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  DebugPrint(util::Format("Listening and serving HTTP on %s\n", address));
  static asio::io_context io;
  static std::vector<std::unique_ptr<tcp::acceptor>> acceptors;
  if (util::Error err = OpenListeners(io, std::string(address), engine, acceptors)) {
    DebugPrint(util::Format("[ERROR] %v\n", err));
    acceptors.clear();
    return err;
  }
  for (std::size_t i = 1; i < acceptors.size(); ++i) std::thread(AcceptLoop, std::cref(engine), std::ref(*acceptors[i])).detach();
  AcceptLoop(engine, *acceptors.front());
}

}  // namespace http
