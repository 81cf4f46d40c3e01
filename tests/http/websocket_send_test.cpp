#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "http/websocket_connection.h"
#include "http/websocket_loopback.h"

namespace http::websocket {
namespace {

using websocket_test::ClientFrame;
using websocket_test::ReadServerFrame;
using websocket_test::WriteAll;

TEST(WebsocketSend, MessagesArriveWholeAndInOrder) {
  websocket_test::SocketPair pair;
  Connection connection(std::move(pair.server), "127.0.0.1:1");
  const std::vector<std::string> messages = {"", "a", std::string(125, 'b'), std::string(126, 'c'),
                                             std::string(65535, 'd'), std::string(65536, 'e'), "f"};
  for (const std::string& message : messages) EXPECT_TRUE(connection.Send(message));
  for (const std::string& message : messages) {
    const websocket_test::ServerFrame frame = ReadServerFrame(pair.client);
    EXPECT_EQ(frame.first, 0x81);
    EXPECT_EQ(frame.payload, message);
  }
}

// Several workers send while the connection's own thread receives and answers keep-alives: every
// message arrives whole, and each sender's messages keep their order.
TEST(WebsocketSend, ConcurrentSendersWhileReceiving) {
  constexpr int kSenders = 4, kPerSender = 300, kKeepAlives = 50;
  websocket_test::SocketPair pair;
  Connection connection(std::move(pair.server), "127.0.0.1:1", {}, {.queueLength = 100000});
  std::thread receiver([&connection] {
    while (true) {
      Received received = connection.Receive();
      if (received.error) return;
      if (received.text == ".") connection.Send(".");
    }
  });
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([&connection, s] {
      for (int i = 0; i < kPerSender; ++i) connection.Send(std::to_string(s) + ":" + std::to_string(i));
    });
  }
  for (int i = 0; i < kKeepAlives; ++i) WriteAll(pair.client, ClientFrame(0x1, "."));

  std::map<int, int> next;  // sender -> the number its next message must carry
  int keepAlives = 0;
  for (int received = 0; received < kSenders * kPerSender + kKeepAlives; ++received) {
    const std::string text = ReadServerFrame(pair.client).payload;
    if (text == ".") {
      ++keepAlives;
      continue;
    }
    const std::size_t colon = text.find(':');
    ASSERT_NE(colon, std::string::npos) << text;
    const int sender = std::stoi(text.substr(0, colon));
    EXPECT_EQ(std::stoi(text.substr(colon + 1)), next[sender]++) << text;
  }
  EXPECT_EQ(keepAlives, kKeepAlives);
  for (std::thread& sender : senders) sender.join();
  connection.Close();
  receiver.join();
}

// Sends big messages to a peer that reads nothing until one is refused.
bool FillUntilRefused(Connection& connection) {
  const std::string big(64 * 1024, 'x');
  for (int i = 0; i < 100000; ++i) {
    if (!connection.Send(big)) return true;
  }
  return false;
}

TEST(WebsocketSend, StalledPeerIsDroppedWhenItsQueueOverflows) {
  websocket_test::SocketPair stalledPair, livelyPair;
  Connection stalled(std::move(stalledPair.server), "127.0.0.1:7", {}, {.queueLength = 4});
  Connection lively(std::move(livelyPair.server), "127.0.0.1:8", {}, {.queueLength = 4});

  testing::internal::CaptureStdout();
  ASSERT_TRUE(FillUntilRefused(stalled));
  // The drop closed the stalled connection, so its receive fails with the reason.
  const Received received = stalled.Receive();
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(received.error.message(), "more than 4 messages waiting");
  EXPECT_NE(log.find("[ws] --- dropped 127.0.0.1:7: more than 4 messages waiting"), std::string::npos) << log;
  EXPECT_FALSE(stalled.Send("late"));

  EXPECT_TRUE(lively.Send("still here"));
  EXPECT_EQ(ReadServerFrame(livelyPair.client).payload, "still here");
}

TEST(WebsocketSend, PeerAcceptingNothingIsDroppedAfterTheTimeout) {
  websocket_test::SocketPair pair;
  Connection connection(std::move(pair.server), "127.0.0.1:9", {},
                        {.queueLength = 100000, .sendTimeout = std::chrono::milliseconds(50)});
  testing::internal::CaptureStdout();
  // More than the socket buffers on both ends can hold, with room for all of it in the queue.
  const std::string big(1 << 20, 'x');
  for (int i = 0; i < 48; ++i) connection.Send(big);
  const Received received = connection.Receive();
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(received.error.message(), "send timed out");
  EXPECT_NE(log.find("[ws] --- dropped 127.0.0.1:9: send timed out"), std::string::npos) << log;
}

}  // namespace
}  // namespace http::websocket
