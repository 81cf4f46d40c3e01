/*
 * Pins the exact bytes of server-built frames: text frames on both sides of each length-encoding
 * boundary, and the close frames for two status codes.
 */
#include "http/websocket/frame.h"

#include <gtest/gtest.h>

#include <string>

namespace http::websocket {
namespace {

TEST(WebsocketFrame, ServerFramesUseTheShortestLengthField) {
  struct Case {
    std::size_t Length;
    std::string Header;
  };
  // Expected headers with a zero byte are given an explicit size, because construction from a
  // plain literal would stop at the first zero.
  const Case cases[] = {
      {0, std::string("\x81\x00", 2)},
      {125, "\x81\x7d"},
      {126, std::string("\x81\x7e\x00\x7e", 4)},
      {65535, "\x81\x7e\xff\xff"},
      {65536, std::string("\x81\x7f\x00\x00\x00\x00\x00\x01\x00\x00", 10)},
  };
  for (const Case& c : cases) {
    const std::string payload(c.Length, 'x');
    EXPECT_EQ(EncodeFrame(Opcode::Text, payload), c.Header + payload) << c.Length;
  }
}

TEST(WebsocketFrame, CloseFrames) {
  // The two payload bytes are the status code, high byte first: 0x03ea is 1002 and 0x03e9 is 1001.
  EXPECT_EQ(CloseFrame(kProtocolError), "\x88\x02\x03\xea");
  EXPECT_EQ(CloseFrame(kGoingAway), "\x88\x02\x03\xe9");
}

}  // namespace
}  // namespace http::websocket
