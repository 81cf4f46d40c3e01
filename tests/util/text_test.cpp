/*
 * Checks the small text helpers with literal inputs and exact results: trimming, lowering, hex
 * digits in both directions, quoting, and brackets around IPv6 hosts.
 */
#include "util/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(TrimBlanks, DropsOnlyBlanksAndTabsAtTheEnds) {
  EXPECT_EQ(util::TrimBlanks(" \t a b \t "), "a b");
  // Line breaks do not count as blanks, so this text comes back whole.
  EXPECT_EQ(util::TrimBlanks("\r\na\n"), "\r\na\n");
  EXPECT_EQ(util::TrimBlanks(" \t "), "");
}

TEST(AsciiLower, LowersAsciiLettersOnly) {
  EXPECT_EQ(util::AsciiLower("WebSocket .JPEG@[Z]"), "websocket .jpeg@[z]");
  // Bytes of UTF-8 sequences stay as they are, whatever the locale says about them.
  EXPECT_EQ(util::AsciiLower("\xC3\x89"), "\xC3\x89");
}

TEST(AppendHexByte, TwoDigitsInTheChosenCase) {
  // The digits are appended, so the "%" stays in front; 0x0A keeps its leading zero, and lower
  // case is the default.
  std::string out = "%";
  util::AppendHexByte(out, 0x0A);
  util::AppendHexByte(out, 0xFE, util::kUpperHexDigits);
  util::AppendHexByte(out, 0xFE);
  EXPECT_EQ(out, "%0aFEfe");
}

TEST(Quote, EscapesQuotesBackslashesAndControlBytes) {
  EXPECT_EQ(util::Quote(""), "\"\"");
  EXPECT_EQ(util::Quote("a \"b\" c\\d"), "\"a \\\"b\\\" c\\\\d\"");
  EXPECT_EQ(util::Quote("\x01\n\x7f"), "\"\\x01\\x0a\\x7f\"");
  // The s suffix keeps the zero byte inside the string; a plain literal would end there and be
  // read as empty.
  EXPECT_EQ(util::Quote("\0é"s), "\"\\x00é\"");
}

TEST(BracketHost, BracketsIPv6AddressesOnce) {
  struct Case {
    std::string Host, Want;
  };
  const Case cases[] = {
      {"127.0.0.1", "127.0.0.1"}, {"localhost", "localhost"},
      {"::1", "[::1]"},           {"::ffff:127.0.0.1", "[::ffff:127.0.0.1]"},
      {"[::1]", "[::1]"},
  };
  for (const Case& c : cases) EXPECT_EQ(util::BracketHost(c.Host), c.Want) << c.Host;
}

TEST(HexDigitValue, BothCasesAndNothingElse) {
  EXPECT_EQ(util::HexDigitValue('0'), 0);
  EXPECT_EQ(util::HexDigitValue('f'), 15);
  EXPECT_EQ(util::HexDigitValue('F'), 15);
  EXPECT_EQ(util::HexDigitValue('g'), -1);
  // The slash is the character just before '0', as 'g' is the one just after 'f'.
  EXPECT_EQ(util::HexDigitValue('/'), -1);
}

}  // namespace
