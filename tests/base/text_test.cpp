/*
 * Pins the byte-level text helpers, mostly at the borders of what each one may touch.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// Line breaks are not blanks here and stay, even at the ends.
TEST(TrimBlanks, DropsOnlyBlanksAndTabsAtTheEnds) {
  EXPECT_EQ(base::TrimBlanks(" \t a b \t "), "a b");
  EXPECT_EQ(base::TrimBlanks("\r\na\n"), "\r\na\n");
  EXPECT_EQ(base::TrimBlanks(" \t "), "");
}

TEST(AsciiLower, LowersAsciiLettersOnly) {
  EXPECT_EQ(base::AsciiLower("WebSocket .JPEG@[Z]"), "websocket .jpeg@[z]");
  // Bytes of UTF-8 sequences stay as they are, whatever the locale says about them.
  EXPECT_EQ(base::AsciiLower("\xC3\x89"), "\xC3\x89");
}

// Appends to what is there, keeps a leading zero, and uses lower case unless told otherwise.
TEST(AppendHexByte, TwoDigitsInTheChosenCase) {
  std::string out = "%";
  base::AppendHexByte(out, 0x0A);
  base::AppendHexByte(out, 0xFE, base::kUpperHexDigits);
  base::AppendHexByte(out, 0xFE);
  EXPECT_EQ(out, "%0aFEfe");
}

// Control bytes come out as two hex digits, a newline too: \x0a, not \n. The s suffix keeps the
// NUL, which would otherwise end the text, and the UTF-8 letter after it passes unescaped.
TEST(Quote, EscapesQuotesBackslashesAndControlBytes) {
  EXPECT_EQ(base::Quote(""), "\"\"");
  EXPECT_EQ(base::Quote("a \"b\" c\\d"), "\"a \\\"b\\\" c\\\\d\"");
  EXPECT_EQ(base::Quote("\x01\n\x7f"), "\"\\x01\\x0a\\x7f\"");
  EXPECT_EQ(base::Quote("\0é"s), "\"\\x00é\"");
}

// A host already in brackets must not get a second pair.
TEST(BracketHost, BracketsIPv6AddressesOnce) {
  struct Case {
    std::string Host, Want;
  };
  const Case cases[] = {
      {"127.0.0.1", "127.0.0.1"}, {"localhost", "localhost"},
      {"::1", "[::1]"},           {"::ffff:127.0.0.1", "[::ffff:127.0.0.1]"},
      {"[::1]", "[::1]"},
  };
  for (const Case& c : cases) EXPECT_EQ(base::BracketHost(c.Host), c.Want) << c.Host;
}

// '/' comes just before '0' in ASCII and 'g' just after 'f', so they catch a range that is one too
// wide.
TEST(HexDigitValue, BothCasesAndNothingElse) {
  EXPECT_EQ(base::HexDigitValue('0'), 0);
  EXPECT_EQ(base::HexDigitValue('f'), 15);
  EXPECT_EQ(base::HexDigitValue('F'), 15);
  EXPECT_EQ(base::HexDigitValue('g'), -1);
  EXPECT_EQ(base::HexDigitValue('/'), -1);
}

}  // namespace
