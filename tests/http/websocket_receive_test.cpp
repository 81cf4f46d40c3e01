/*
 * Checks how a server connection treats bytes from its client, over a real loopback socket. A test
 * writes whole frames, fragments or bare headers through the client socket, then looks at the
 * recorded messages, the end reason or the bytes sent back. Waiting on the recorder is what
 * synchronises the test with the connection's loop thread. A close frame, an unmasked frame and a
 * departed peer are all reported as "EOF"; local closes and oversized frames have reasons of their
 * own.
 */
#include <gtest/gtest.h>

#include <string>

#include "http/websocket/connection.h"
#include "http/websocket_loopback.h"

namespace http::websocket {
namespace {

using websocket_test::ClientFrame;
using websocket_test::ClientHeader;
using websocket_test::Loopback;
using websocket_test::ReadServerFrame;
using websocket_test::ReadUntilClosed;
using websocket_test::WriteAll;

constexpr std::uint8_t kContinuation = 0x0, kText = 0x1, kBinary = 0x2, kClose = 0x8, kPing = 0x9, kPong = 0xA;

TEST(WebsocketReceive, EveryDataFrameIsOneTextMessage) {
  const std::string medium(300, 'm');   // 16-bit length
  const std::string large(70000, 'l');  // 64-bit length
  struct Case {
    std::uint8_t Opcode;
    std::string Payload;
  };
  // The opcode does not matter for data: a continuation with nothing to continue and the reserved
  // 0x3 are delivered like text, and invalid UTF-8 passes unchanged.
  const Case cases[] = {
      {kText, "."}, {kBinary, "."},  {kContinuation, "rest"}, {0x3, "reserved opcode"},
      {kText, ""},  {kText, medium}, {kBinary, large},        {kText, "\xff\xfe not utf-8"},
  };
  // One connection takes all cases in turn, so a frame consumed with the wrong length would upset
  // the cases after it.
  Loopback loop;
  for (const Case& c : cases) {
    WriteAll(loop.Client, ClientFrame(c.Opcode, c.Payload));
    EXPECT_EQ(loop.Recorder->NextMessage(), c.Payload) << int(c.Opcode) << " " << c.Payload.size();
  }
}

TEST(WebsocketReceive, BytesReadBeforeAndFramesSharingAReadAreKept) {
  const std::string first = ClientFrame(kText, "one");
  const std::string second = ClientFrame(kText, "two");
  // The handshake's reader took the first frame and half of the second.
  Loopback loop(first + second.substr(0, 3));
  // The three bytes handed over earlier are the two header bytes and the first mask byte, so this
  // write resumes inside the mask key.
  WriteAll(loop.Client, second.substr(3) + ClientFrame(kText, "three") + ClientFrame(kText, "four"));
  for (const char* expected : {"one", "two", "three", "four"}) EXPECT_EQ(loop.Recorder->NextMessage(), expected);
}

TEST(WebsocketReceive, PingIsAnsweredAndPongDropped) {
  Loopback loop;
  const std::string longPing(200, 'p');
  WriteAll(loop.Client, ClientFrame(kPing, "hi") + ClientFrame(kPong, "ignored") + ClientFrame(kPing, longPing) +
                            ClientFrame(kText, "after"));
  // Frames are handled in order, so once "after" is recorded both pings have been processed, and
  // "end" is sent behind their answers.
  EXPECT_EQ(loop.Recorder->NextMessage(), "after");
  loop.Connection->Send("end");

  const websocket_test::ServerFrame pong = ReadServerFrame(loop.Client);
  EXPECT_EQ(pong.First, 0x8A);
  EXPECT_EQ(pong.Payload, "hi");
  const websocket_test::ServerFrame longPong = ReadServerFrame(loop.Client);
  EXPECT_EQ(longPong.First, 0x8A);
  // The pong repeats only the first 125 of the ping's 200 bytes, 125 being the largest payload a
  // control frame may have.
  EXPECT_EQ(longPong.Payload, std::string(125, 'p'));
  // Nothing came back for the pong: the next frame is the text sent after it.
  EXPECT_EQ(ReadServerFrame(loop.Client).Payload, "end");
}

TEST(WebsocketReceive, CloseFrameEndsWithoutReply) {
  Loopback loop;
  WriteAll(loop.Client, ClientFrame(kClose, "\x03\xe8"));
  EXPECT_EQ(loop.Recorder->EndReason(), "EOF");
  // An empty result shows two things: nothing was sent back, and the server closed the socket.
  EXPECT_EQ(ReadUntilClosed(loop.Client), "");
}

TEST(WebsocketReceive, UnmaskedFrameIsAnsweredWithProtocolErrorClose) {
  Loopback loop;
  WriteAll(loop.Client, ClientFrame(kText, "bare", /*masked=*/false));
  EXPECT_EQ(loop.Recorder->EndReason(), "EOF");
  EXPECT_EQ(ReadUntilClosed(loop.Client), "\x88\x02\x03\xea");
}

TEST(WebsocketReceive, OversizedAnnouncedLengthFails) {
  // The lengths are 2^25 + 1 and a value that would be negative as a signed 64-bit number. Only
  // the header is sent, so the refusal must rest on the announced length.
  for (std::uint64_t length : {std::uint64_t{33554433}, std::uint64_t{1} << 63}) {
    Loopback loop;
    WriteAll(loop.Client, ClientHeader(kBinary, length));
    EXPECT_EQ(loop.Recorder->EndReason(), "websocket: frame payload size exceeds limit") << length;
  }
}

TEST(WebsocketReceive, PeerLeavingEndsTheConnection) {
  const std::string frame = ClientFrame(kText, "cut short");
  // The cuts fall before the frame, after its first byte, halfway through the mask key, and one
  // byte before the end of the payload.
  const std::string cuts[] = {"", frame.substr(0, 1), frame.substr(0, 4), frame.substr(0, frame.size() - 1)};
  for (const std::string& sent : cuts) {
    Loopback loop;
    WriteAll(loop.Client, sent);
    loop.Client.close();
    EXPECT_EQ(loop.Recorder->EndReason(), "EOF") << sent.size();
  }
}

TEST(WebsocketReceive, CloseEndsTheConnectionOnce) {
  Loopback loop;
  loop.Connection->Close();
  loop.Connection->Close();
  EXPECT_EQ(loop.Recorder->EndReason(), "connection closed");
  EXPECT_FALSE(loop.Connection->Send("late"));
  // Unlike GoingAway, a plain Close sends no close frame.
  EXPECT_EQ(ReadUntilClosed(loop.Client), "");
}

TEST(WebsocketReceive, GoingAwaySendsTheCloseFrameBehindWhatIsQueued) {
  Loopback loop;
  loop.Connection->Send("last event");
  loop.Connection->GoingAway();
  EXPECT_EQ(loop.Recorder->EndReason(), "server going away");
  // 0x0a is the length 10 of "last event"; the escape ends there because l is not a hex digit.
  EXPECT_EQ(ReadUntilClosed(loop.Client), "\x81\x0alast event\x88\x02\x03\xe9");
}

}  // namespace
}  // namespace http::websocket
