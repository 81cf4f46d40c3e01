#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "http/websocket/connection.h"
#include "http/websocket_loopback.h"

namespace http::websocket {
namespace {

using websocket_test::ClientFrame;
using websocket_test::Loopback;
using websocket_test::ReadServerFrame;
using websocket_test::Recorder;
using websocket_test::WriteAll;

TEST(WebsocketSend, MessagesArriveWholeAndInOrder) {
  Loopback loop;
  const std::vector<std::string> messages = {
      "", "a", std::string(125, 'b'), std::string(126, 'c'), std::string(65535, 'd'), std::string(65536, 'e'), "f"};
  for (const std::string& message : messages) EXPECT_TRUE(loop.Connection->Send(message));
  for (const std::string& message : messages) {
    const websocket_test::ServerFrame frame = ReadServerFrame(loop.Client);
    EXPECT_EQ(frame.First, 0x81);
    EXPECT_EQ(frame.Payload, message);
  }
}

// Several workers send while the connection receives and answers keep-alives: every message arrives
// whole, and each sender's messages keep their order.
TEST(WebsocketSend, ConcurrentSendersWhileReceiving) {
  constexpr int kSenders = 4, kPerSender = 300, kKeepAlives = 50;
  Loopback loop({}, {.QueueLength = 100000}, std::make_shared<Recorder>(/*answerKeepAlive=*/true));
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([&loop, s] {
      for (int i = 0; i < kPerSender; ++i) loop.Connection->Send(std::to_string(s) + ":" + std::to_string(i));
    });
  }
  for (int i = 0; i < kKeepAlives; ++i) WriteAll(loop.Client, ClientFrame(0x1, "."));

  std::map<int, int> next;  // sender -> the number its next message must carry
  int keepAlives = 0;
  for (int received = 0; received < kSenders * kPerSender + kKeepAlives; ++received) {
    const std::string text = ReadServerFrame(loop.Client).Payload;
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
}

// Sends big messages to a peer that reads nothing until one is refused.
bool FillUntilRefused(Connection& connection) {
  const std::string big(64 * 1024, 'x');
  for (int i = 0; i < 100000; ++i) {
    if (!connection.Send(big)) return true;
  }
  return false;
}

TEST(WebsocketSend, StalledPeerIsDroppedWhenItsQueueOverflowsWhileOthersKeepReceiving) {
  Loopback stalled({}, {.QueueLength = 4});
  Loopback lively({}, {.QueueLength = 4});

  testing::internal::CaptureStdout();
  ASSERT_TRUE(FillUntilRefused(*stalled.Connection));
  // The drop ended the stalled connection, for that reason.
  const std::string reason = stalled.Recorder->EndReason();
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(reason, "more than 4 messages waiting");
  EXPECT_NE(log.find("[ws] --- dropped 127.0.0.1:1: more than 4 messages waiting"), std::string::npos) << log;
  EXPECT_FALSE(stalled.Connection->Send("late"));

  EXPECT_TRUE(lively.Connection->Send("still here"));
  EXPECT_EQ(ReadServerFrame(lively.Client).Payload, "still here");
}

TEST(WebsocketSend, PeerAcceptingNothingIsDroppedAfterTheTimeout) {
  Loopback loop({}, {.QueueLength = 100000, .SendTimeout = std::chrono::milliseconds(50)});
  testing::internal::CaptureStdout();
  // More than the socket buffers on both ends can hold, with room for all of it in the queue.
  const std::string big(1 << 20, 'x');
  for (int i = 0; i < 48; ++i) loop.Connection->Send(big);
  const std::string reason = loop.Recorder->EndReason();
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(reason, "send timed out");
  EXPECT_NE(log.find("[ws] --- dropped 127.0.0.1:1: send timed out"), std::string::npos) << log;
}

// The closing frame queued behind what the peer never reads does not keep the connection open.
TEST(WebsocketSend, PeerAcceptingNothingIsEndedAfterTheTimeoutAlsoWhileClosing) {
  // Long enough for the closing frame to be queued before the time-out, even under a sanitizer.
  Loopback loop({}, {.QueueLength = 100000, .SendTimeout = std::chrono::seconds(3)});
  const std::string big(1 << 20, 'x');
  for (int i = 0; i < 24; ++i) loop.Connection->Send(big);
  loop.Connection->GoingAway();
  EXPECT_EQ(loop.Recorder->EndReason(), "server going away");
}

}  // namespace
}  // namespace http::websocket
