/*
 * Feeds raw strings to logging::Escaped and compares the results with the text a log should show:
 * controls and malformed UTF-8 as visible escapes, other text unchanged.
 */
#include "log/escape.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// Invalid bytes are escaped one by one: E2 82 cut short before A gives two escapes and keeps the
// A. U+0085 is a C1 control and is escaped, while U+00A0, just past that range, stays.
TEST(LogEscape, ShowsControlsC1AndInvalidUTF8AsEscapesAndKeepsTheRest) {
  const struct Case {
    std::string Name;
    // Literals are split where a hex digit follows an escape, since \x9B2 would be read as one
    // escape.
    std::string Raw;
    std::string Shown;
  } cases[] = {
      {"plain path", "/home/u/a b (1).png", "/home/u/a b (1).png"},
      {"clipboard write", "/\x1b]52;c;Zm9yZ2Vk\x07", "/\\x1b]52;c;Zm9yZ2Vk\\x07"},
      {"forged line", "a.png\r\n\x1b[34m  INFO\x1b[0m[0000] fake", "a.png\\r\\n\\x1b[34m  INFO\\x1b[0m[0000] fake"},
      {"tab, DEL, NUL and unit separator", "a\tb\x7f"s + '\0' + "\x1f", "a\\tb\\x7f\\x00\\x1f"},
      {"Windows path", "C:\\Users\\x1b\\new", "C:\\Users\\x1b\\new"},
      {"valid UTF-8 of every length", "\xC3\xA9t\xC3\xA9 \xC2\xA0 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\xC3\xA9t\xC3\xA9 \xC2\xA0 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"C1 controls CSI and NEL",
       "\xC2\x9B"
       "31m\xC2\x85",
       "\\xc2\\x9b31m\\xc2\\x85"},
      {"lone 8-bit CSI",
       "\x9B"
       "2J",
       "\\x9b2J"},
      {"bytes never in UTF-8", "\xFF\xFE\xC0\xC1", "\\xff\\xfe\\xc0\\xc1"},
      {"overlong line feed", "\xC0\x8A", "\\xc0\\x8a"},
      {"overlong three-byte form", "\xE0\x80\x8A", "\\xe0\\x80\\x8a"},
      {"surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"cut short before a letter",
       "\xE2\x82"
       "A",
       "\\xe2\\x82A"},
      {"cut short at the end", "a\xF0\x9F\x98", "a\\xf0\\x9f\\x98"},
  };
  for (const auto& c : cases) EXPECT_EQ(logging::Escaped(c.Raw), c.Shown) << c.Name;
}

}  // namespace
