#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A raw WebSocket client for end-to-end tests: it sends exactly the frames a test asks for (masked or
// not) and reads the server's frames one by one.
namespace testing_support {

struct WsFrame {
  uint8_t Opcode = 0;
  std::string Payload;
};

class WsClient {
 public:
  // Connects to 127.0.0.1:port; receive buffer size in bytes when not 0 (a small one makes a slow reader).
  explicit WsClient(int port, int receiveBuffer = 0);
  ~WsClient();
  WsClient(const WsClient&) = delete;
  WsClient& operator=(const WsClient&) = delete;

  // Sends a GET "/ws" upgrade request with the usual headers, replaced or completed by extra ones (an
  // empty value drops that header), and returns the whole reply head and body read until the server
  // stops writing for a moment.
  std::string Handshake(const std::vector<std::pair<std::string, std::string>>& extra = {});
  // Handshake with an Origin of http://localhost, expecting 101.
  bool Open();

  void SendFrame(uint8_t opcode, const std::string& payload, bool masked = true);
  void SendText(const std::string& text) { SendFrame(0x1, text); }
  void SendRaw(const std::string& bytes);
  // The next frame, or nothing when none arrives within timeout or the server closed.
  std::optional<WsFrame> ReadFrame(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // True when the server closes the TCP connection within timeout without sending anything more.
  bool ClosedByServer(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void Close();

 private:
  bool Fill(std::size_t want, std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
  int port_;
  std::string buffer_;
};

}  // namespace testing_support
