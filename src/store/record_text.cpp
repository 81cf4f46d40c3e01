/*
 * Turns a text into one field for a line, so a tab becomes %09 and a percent sign %25.
 */
#include "store/record_text.h"

#include "base/text.h"

namespace store {

std::string EscapeField(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Unsigned, since a negative char would pass the test below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '%') {
      out += '%';
      base::AppendHexByte(out, byte, base::kUpperHexDigits);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace store
