/*
 * Copies text to a log line in runs of printable ASCII, and stops at each other byte to escape it
 * or, for a valid UTF-8 sequence outside the C1 controls, to pass it through whole.
 */
#include "log/escape.h"

#include "base/text.h"

namespace logging {

namespace {

// Needs a whole two-byte sequence at that position, as it reads both bytes. U+0085 is C2 85 and
// matches; U+00A0 is C2 A0 and does not.
bool IsC1Control(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]) == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

void AppendHexEscape(std::string& out, unsigned char byte) {
  out += "\\x";
  base::AppendHexByte(out, byte);
}

bool IsPlainAscii(char c) { return c >= 0x20 && c < 0x7F; }

}  // namespace

void AppendEscaped(std::string& out, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t plain = i;
    while (plain < text.size() && IsPlainAscii(text[plain])) ++plain;
    out.append(text, i, plain - i);
    if (plain == text.size()) return;
    i = plain;
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      switch (byte) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: AppendHexEscape(out, byte);
      }
      ++i;
      continue;
    }
    const std::size_t length = base::UTF8SequenceLength(text, i);
    if (length == 0) {
      // Only this one byte is consumed, so a valid character right after a stray byte is still
      // recognised.
      AppendHexEscape(out, byte);
      ++i;
    } else if (length == 2 && IsC1Control(text, i)) {
      AppendHexEscape(out, byte);
      AppendHexEscape(out, static_cast<unsigned char>(text[i + 1]));
      i += 2;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
}

std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscaped(out, text);
  return out;
}

}  // namespace logging
