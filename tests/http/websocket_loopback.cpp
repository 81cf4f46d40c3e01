#include "http/websocket_loopback.h"

#include <gtest/gtest.h>

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

namespace websocket_test {

namespace {

constexpr std::uint8_t kMask[4] = {0x37, 0xfa, 0x21, 0x3d};

std::string Header(std::uint8_t opcode, std::uint64_t length, bool masked) {
  std::string header(1, static_cast<char>(0x80 | opcode));
  const char maskBit = masked ? static_cast<char>(0x80) : 0;
  int lengthBytes = 0;
  if (length < 126) {
    header += static_cast<char>(maskBit | static_cast<char>(length));
  } else if (length <= 0xffff) {
    header += static_cast<char>(maskBit | 126);
    lengthBytes = 2;
  } else {
    header += static_cast<char>(maskBit | 127);
    lengthBytes = 8;
  }
  for (int i = lengthBytes - 1; i >= 0; --i) header += static_cast<char>((length >> (8 * i)) & 0xff);
  if (masked) header.append(reinterpret_cast<const char*>(kMask), 4);
  return header;
}

std::string ReadExactly(boost::asio::ip::tcp::socket& socket, std::size_t n) {
  std::string bytes(n, '\0');
  boost::system::error_code ec;
  boost::asio::read(socket, boost::asio::buffer(bytes), ec);
  EXPECT_FALSE(ec) << ec.message();
  return bytes;
}

}  // namespace

SocketPair::SocketPair() {
  boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::address_v4::loopback(), 0});
  client.connect(acceptor.local_endpoint());
  acceptor.accept(server);
}

std::string ClientFrame(std::uint8_t opcode, std::string_view payload, bool masked) {
  std::string frame = Header(opcode, payload.size(), masked);
  for (std::size_t i = 0; i < payload.size(); ++i) {
    frame += masked ? static_cast<char>(payload[i] ^ kMask[i % 4]) : payload[i];
  }
  return frame;
}

std::string ClientHeader(std::uint8_t opcode, std::uint64_t length) { return Header(opcode, length, true); }

ServerFrame ReadServerFrame(boost::asio::ip::tcp::socket& client) {
  ServerFrame frame;
  const std::string start = ReadExactly(client, 2);
  frame.first = static_cast<std::uint8_t>(start[0]);
  EXPECT_EQ(start[1] & 0x80, 0) << "server frames are not masked";
  std::uint64_t length = start[1] & 0x7f;
  if (length >= 126) {
    const std::string field = ReadExactly(client, length == 126 ? 2 : 8);
    length = 0;
    for (char c : field) length = (length << 8) | static_cast<std::uint8_t>(c);
  }
  frame.payload = ReadExactly(client, length);
  return frame;
}

std::string ReadUntilClosed(boost::asio::ip::tcp::socket& client) {
  std::string bytes;
  boost::system::error_code ec;
  boost::asio::read(client, boost::asio::dynamic_buffer(bytes), ec);
  return bytes;
}

void WriteAll(boost::asio::ip::tcp::socket& socket, std::string_view bytes) {
  boost::asio::write(socket, boost::asio::buffer(bytes));
}

}  // namespace websocket_test
