/*
 * Compares formatted request log entries with exact text, then checks how a client address is
 * chosen. The formatting tests start from one fixed entry and change just the fields they are
 * about.
 */
#include "http/request_log.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// The time is built as local time, so the expected 17:05:09 holds in the zone the test runs in.
// Months count from 0, so 2 is March, and tm_isdst -1 leaves daylight saving to mktime.
http::RequestLogEntry Entry() {
  std::tm tm{};
  tm.tm_year = 2019 - 1900;
  tm.tm_mon = 2;
  tm.tm_mday = 4;
  tm.tm_hour = 17;
  tm.tm_min = 5;
  tm.tm_sec = 9;
  tm.tm_isdst = -1;
  http::RequestLogEntry e;
  e.End = std::chrono::system_clock::from_time_t(std::mktime(&tm));
  e.Status = 400;
  e.Latency = std::chrono::nanoseconds(1500);
  e.Client = "127.0.0.1";
  e.Method = "POST";
  e.Path = "/include";
  return e;
}

TEST(RequestLog, LineWithoutColoursHasNoColourCodesAtAll) {
  auto e = Entry();
  e.Errors = {"EOF", "second"};
  EXPECT_EQ(http::FormatRequestLog(e, false),
            "[zorv] 2019/03/04 - 17:05:09 | 400 |         1.5\xC2\xB5s |       127.0.0.1 |  POST     "
            "/include\nError #01: EOF\nError #02: second\n");
}

TEST(RequestLog, ColoursStatusAndMethod) {
  auto e = Entry();
  e.Status = 200;
  e.Method = "GET";
  EXPECT_EQ(http::FormatRequestLog(e, true),
            "[zorv] 2019/03/04 - 17:05:09 |\x1b[97;42m 200 \x1b[0m|         1.5\xC2\xB5s |       127.0.0.1 "
            "|\x1b[97;44m  GET \x1b[0m    /include\n");
  e.Status = 500;
  // A method without a colour of its own gets the reset code in that place.
  e.Method = "BREW";
  EXPECT_NE(http::FormatRequestLog(e, true).find("|\x1b[97;41m 500 \x1b[0m|"), std::string::npos);
  EXPECT_NE(http::FormatRequestLog(e, true).find("|\x1b[0m  BREW \x1b[0m    /"), std::string::npos);
}

TEST(RequestLog, EscapesWhatTheClientSent) {
  auto e = Entry();
  // Escaped, this is 15 characters long and exactly fills the address column.
  e.Client = "\x1b[2J10.0.0.1";
  e.Method = "GE\x7fT";
  // The newline must come out as visible text, or the rest would read as a separate log entry. C2
  // 9B encodes the control character U+009B and is escaped byte by byte.
  e.Path = "/\x1b]52;c;Zm9yZ2Vk\x07\n[zorv] forged\xC2\x9B";
  e.Errors = {"invalid URL escape in /a\r\nb"};
  EXPECT_EQ(http::FormatRequestLog(e, false),
            "[zorv] 2019/03/04 - 17:05:09 | 400 |         1.5\xC2\xB5s | \\x1b[2J10.0.0.1 |  GE\\x7fT     "
            "/\\x1b]52;c;Zm9yZ2Vk\\x07\\n[zorv] forged\\xc2\\x9b\n"
            "Error #01: invalid URL escape in /a\\r\\nb\n");
}

// An empty first entry leads on to the second header, not to the next entry of the list.
TEST(RequestLog, ClientAddressPrefersForwardingHeaders) {
  EXPECT_EQ(http::ClientAddress(" 10.0.0.7 , 10.0.0.1", "10.9.9.9", "127.0.0.1:5"), "10.0.0.7");
  EXPECT_EQ(http::ClientAddress(" , 10.0.0.1", " 10.9.9.9 ", "127.0.0.1:5"), "10.9.9.9");
  EXPECT_EQ(http::ClientAddress("", "", "127.0.0.1:5"), "127.0.0.1");
  EXPECT_EQ(http::ClientAddress("", "", "[::1]:5"), "::1");
  EXPECT_EQ(http::ClientAddress("", "", "nonsense"), "");
}

}  // namespace
