// libFuzzer target: any bytes as a WebSocket upgrade request's head followed by the client's frames. The
// head goes through the request parser and the handshake; when the handshake accepts, the frames go to a
// server connection on a loopback socket, half of them as the bytes read past the head and the rest sent
// on the socket, and its frame reader takes them, answering pings and "." until it reads the end.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "echo_listener.h"
#include "http/request_parser.h"
#include "http/websocket/connection.h"
#include "http/websocket/handshake.h"

namespace {

namespace asio = boost::asio;
using TCP = asio::ip::tcp;

// The handshake's reply to the head at the start of input, and how many bytes the head took; nothing
// accepted when the head is not a whole request.
struct Upgrade {
  http::websocket::HandshakeReply Reply;
  std::size_t HeadSize = 0;
};

Upgrade Shake(std::string_view input) {
  http::RequestParser parser(8 << 10, 0);
  boost::system::error_code ec;
  const std::size_t headSize = parser.put(asio::buffer(input.data(), input.size()), ec);
  if (ec || !parser.is_done()) return {};
  const http::Request& request = parser.Request();
  return {http::websocket::Handshake({
              .Method = request.Method,
              .Target = request.Target,
              .Header = [&request](std::string_view name) { return http::FindHeader(request.Headers, name); },
          }),
          headSize};
}

asio::io_context listenerIO(1);
TCP::acceptor listener(listenerIO, {asio::ip::address_v4::loopback(), 0});

// Runs a server connection over frames until it ends, the client having sent its share and half-closed.
// Each input has a loop of its own, so nothing a connection left pending outlives its input.
void Converse(std::string greeting, std::string_view frames) {
  asio::io_context io(1);
  TCP::socket client(io);
  TCP::socket server(io);
  // libFuzzer's timer signal interrupts blocking calls: the connect goes through the loop, which retries,
  // and an interrupted accept is retried here.
  boost::system::error_code ec;
  client.async_connect(listener.local_endpoint(),
                       [&ec](const boost::system::error_code& connected) { ec = connected; });
  io.run();
  io.restart();
  if (!ec) {
    do {
      listener.accept(server, ec);
    } while (ec == asio::error::interrupted);
  }
  if (ec) {
    std::fprintf(stderr, "websocket_fuzzer: loopback connection: %s\n", ec.message().c_str());
    std::abort();
  }
  const std::size_t alreadyRead = frames.size() / 2;
  bool ended = false;
  auto connection = std::make_shared<http::websocket::Connection>(
      std::move(server), "fuzz", std::string(frames.substr(0, alreadyRead)), std::make_shared<EchoListener>());
  connection->Start(std::move(greeting), [&ended] { ended = true; });
  asio::write(client, asio::buffer(frames.substr(alreadyRead)), ec);
  client.shutdown(TCP::socket::shutdown_send, ec);
  connection.reset();
  while (!ended && io.run_one() > 0) {
  }
  io.poll();
  client.set_option(asio::socket_base::linger(true, 0), ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Upgrade upgrade = Shake(input);
  if (upgrade.Reply.Accepted) Converse(std::move(upgrade.Reply.Bytes), input.substr(upgrade.HeadSize));
  return 0;
}
