/*
 * Stateless helpers for protocol text: PercentDecode walks its input and leaves each escape to
 * PercentEscapedByte, which reads two digits through HexDigitValue.
 */
#include "util/text.h"

namespace util {

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int PercentEscapedByte(std::string_view text, std::size_t at) {
  // The caller keeps `at` inside text. Both digits must exist: "%4" at 0 gives -1 because 2 >= 2,
  // while "%41" gives 4 * 16 + 1 = 65.
  if (text[at] != '%' || at + 2 >= text.size()) return -1;
  const int high = HexDigitValue(text[at + 1]);
  const int low = HexDigitValue(text[at + 2]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

std::optional<std::string> PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    const int byte = PercentEscapedByte(text, i);
    if (byte < 0) return std::nullopt;
    out += static_cast<char>(byte);
    // Steps over both digits, so "%2541" becomes "%41" and is not decoded twice.
    i += 2;
  }
  return out;
}

}  // namespace util
