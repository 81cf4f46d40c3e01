/*
 * Drives a server-side WebSocket connection from a raw client socket. Loopback connects the two
 * sockets, starts the connection and runs its io_context on a second thread, while the test uses
 * the client socket with blocking calls. Reports reach Recorder from the connection, and the test
 * waits for them there under a mutex and condition variable.
 */
#include "http/websocket_loopback.h"

#include <gtest/gtest.h>

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

namespace websocket_test {

namespace {

// No byte is zero, so masking changes every payload byte.
constexpr std::uint8_t kMask[4] = {0x37, 0xfa, 0x21, 0x3d};

// Lengths below 126 fit in the second byte; 126 and 127 there announce a 2- or 8-byte length, high
// byte first. A masked text frame of 200 bytes starts 81 FE 00 C8, then the key.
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

// After an error the result still has n bytes, zeros where nothing arrived, so callers may index
// it.
std::string ReadExactly(boost::asio::ip::tcp::socket& socket, std::size_t n) {
  std::string bytes(n, '\0');
  boost::system::error_code ec;
  boost::asio::read(socket, boost::asio::buffer(bytes), ec);
  EXPECT_FALSE(ec) << ec.message();
  return bytes;
}

}  // namespace

void Recorder::OnMessage(const std::shared_ptr<http::websocket::Connection>& connection, std::string_view text) {
  // Sent before the lock is taken, so the mutex is not held during the call; the "." is recorded
  // as well.
  if (answerKeepAlive_ && text == ".") connection->Send(".");
  std::scoped_lock lock(mutex_);
  messages_.emplace_back(text);
  changed_.notify_all();
}

void Recorder::OnClose(const std::shared_ptr<http::websocket::Connection>&, const base::Error& reason) {
  std::scoped_lock lock(mutex_);
  reason_ = reason.Message();
  changed_.notify_all();
}

std::optional<std::string> Recorder::NextMessage() {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, std::chrono::seconds(10), [this] { return !messages_.empty(); })) return std::nullopt;
  std::string message = std::move(messages_.front());
  messages_.pop_front();
  return message;
}

// The reason is left in place, so a test and then the destructor of Loopback can both ask for it.
std::string Recorder::EndReason() {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::seconds(10), [this] { return reason_.has_value(); });
  return reason_.value_or("(still open)");
}

// Members are built in the order of their declaration: the work guard exists before the thread
// starts, so run() does not return early for want of work.
Loopback::Loopback(const std::string& alreadyRead, http::websocket::ConnectionLimits limits,
                   std::shared_ptr<websocket_test::Recorder> recorder)
    : Recorder(std::move(recorder)),
      Connection(std::make_shared<http::websocket::Connection>(std::move(Pair.Server), "127.0.0.1:1", alreadyRead,
                                                               this->Recorder, limits)),
      work_(Pair.Io.get_executor()),
      loop_([this] { Pair.Io.run(); }) {
  Connection->Start("");
}

// The loop must still run while the close is awaited. Dropping the guard then lets run() return,
// and the join comes before Pair, with its io_context, is destroyed.
Loopback::~Loopback() {
  Connection->Close();
  Recorder->EndReason();
  work_.reset();
  loop_.join();
}

SocketPair::SocketPair() {
  boost::asio::ip::tcp::acceptor acceptor(Io, {boost::asio::ip::address_v4::loopback(), 0});
  // The system completes the connection for a listening socket, so one thread can connect first
  // and accept afterwards.
  Client.connect(acceptor.local_endpoint());
  acceptor.accept(Server);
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
  frame.First = static_cast<std::uint8_t>(start[0]);
  EXPECT_EQ(start[1] & 0x80, 0) << "server frames are not masked";
  std::uint64_t length = start[1] & 0x7f;
  if (length >= 126) {
    const std::string field = ReadExactly(client, length == 126 ? 2 : 8);
    length = 0;
    // Without the cast a byte such as 0xC8 could be negative and set all the higher bits.
    for (char c : field) length = (length << 8) | static_cast<std::uint8_t>(c);
  }
  frame.Payload = ReadExactly(client, length);
  return frame;
}

std::string ReadUntilClosed(boost::asio::ip::tcp::socket& client) {
  std::string bytes;
  boost::system::error_code ec;
  // The read ends only with an error, normally end of file; ec is dropped, so a reset looks the
  // same.
  boost::asio::read(client, boost::asio::dynamic_buffer(bytes), ec);
  return bytes;
}

void WriteAll(boost::asio::ip::tcp::socket& socket, std::string_view bytes) {
  // This overload throws on failure.
  boost::asio::write(socket, boost::asio::buffer(bytes));
}

}  // namespace websocket_test
