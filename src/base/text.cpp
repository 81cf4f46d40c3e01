/*
 * Reads and writes protocol text byte by byte, with no state kept between calls. Percent decoding
 * rests on the escape reader, which in turn rests on the hexadecimal digit reader, while quoting
 * uses the hexadecimal writer. Malformed input shows in the return value: -1, 0 or an empty
 * optional.
 */
#include "base/text.h"

#include <charconv>

namespace base {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

// The result is a view into the caller's buffer and must not outlive it.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

void AppendHexByte(std::string& out, unsigned char byte, std::string_view digits) {
  out += digits[byte >> 4];
  out += digits[byte & 0x0F];
}

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Without the cast, a signed char from 0x80 up would be negative and pass for a control byte.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      AppendHexByte(out, byte);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string BracketHost(std::string_view host) {
  // A host that already starts with a bracket stays as it is, so a second call adds nothing.
  if (host.find(':') == std::string_view::npos || host.starts_with('[')) return std::string(host);
  return "[" + std::string(host) + "]";
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int PercentEscapedByte(std::string_view text, std::size_t at) {
  // The caller must pass at below text.size(). "%4" is too short: at + 2 is 2, which reaches its
  // size.
  if (text[at] != '%' || at + 2 >= text.size()) return -1;
  const int high = HexDigitValue(text[at + 1]);
  const int low = HexDigitValue(text[at + 2]);
  // "%2F" gives 2 * 16 + 15 = 47, a slash.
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
    // Skips the two digits; decoded bytes are not read again, so "%2541" gives "%41".
    i += 2;
  }
  return out;
}

// A plain ASCII byte also gives 0, so callers must tell it from a malformed one themselves.
std::size_t UTF8SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte, narrower after some leads
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // After 0xE0 a lower second byte would be overlong; after 0xED a higher one would be a
    // surrogate.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The length test comes first, so that the later bytes are read only when they exist.
  if (text.size() - at < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsContinuation(byte(i))) return 0;
  }
  return length;
}

std::string OneDecimal(double value) {
  char digits[48];
  std::string text(digits, std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 1).ptr);
  // A value that rounds to zero shows no sign.
  return text == "-0.0" ? "0.0" : text;
}

}  // namespace base
