/*
 * Looks a key up by walking the raw query pair by pair, decoding as it goes.
 */
#include "web/query.h"

#include "base/text.h"

namespace web {

namespace {

// A "%" that does not start a valid escape stands for itself.
std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (const int byte = base::PercentEscapedByte(text, i); byte >= 0) {
      out += static_cast<char>(byte);
      // Skips the two hex digits; the loop steps over the "%" itself.
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> QueryValue(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    // Splitting comes before decoding, so an escaped separator stays data: "k=a%26b" gives "a&b"
    // for k. A bare "k" gives an empty value, not nullopt.
    if (Unescape(pair.substr(0, eq)) == key)
      return eq == std::string_view::npos ? std::string() : Unescape(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

}  // namespace web
