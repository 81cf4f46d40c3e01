#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <string>
#include <string_view>

// Test helpers: a connected loopback socket pair, and the client's side of WebSocket framing written
// independently of the server code under test.
namespace websocket_test {

// A server socket and the client socket connected to it over 127.0.0.1.
struct SocketPair {
  SocketPair();
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket server{io};
  boost::asio::ip::tcp::socket client{io};
};

// A client frame with FIN set, masked with a fixed key unless masked is false.
std::string ClientFrame(std::uint8_t opcode, std::string_view payload, bool masked = true);
// A masked client frame header announcing length bytes, with no payload.
std::string ClientHeader(std::uint8_t opcode, std::uint64_t length);

struct ServerFrame {
  std::uint8_t first = 0;  // FIN, reserved bits and opcode
  std::string payload;
};
// Reads one unmasked frame from the server; fails the test on a read error or a masked frame.
ServerFrame ReadServerFrame(boost::asio::ip::tcp::socket& client);
// Everything the server sends until it closes the connection.
std::string ReadUntilClosed(boost::asio::ip::tcp::socket& client);
void WriteAll(boost::asio::ip::tcp::socket& socket, std::string_view bytes);

}  // namespace websocket_test
