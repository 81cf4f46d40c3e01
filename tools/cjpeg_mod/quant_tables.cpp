/*
 * Parses the text of a quantization table file in one pass. ParseQuantTables pulls numbers from
 * NextNumber, which shortens the caller's view as it consumes them, and deals them out 64 to a
 * table until the text ends.
 */
#include "cjpeg_mod/quant_tables.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

#include <jpeglib.h>

namespace tools {

namespace {

// The next number of text, after white space and comments; nullopt at the end. Anything else is an
// error.
std::pair<std::optional<unsigned int>, base::Error> NextNumber(std::string_view& text) {
  while (!text.empty()) {
    if (text.front() == '#') {
      const std::size_t end = text.find('\n');
      // The newline stays in the text and is skipped as white space on the next turn.
      text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    } else if (std::isspace(static_cast<unsigned char>(text.front()))) {
      text.remove_prefix(1);
    } else {
      break;
    }
  }
  if (text.empty()) return {std::nullopt, base::Error()};
  unsigned int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number must stop at white space, a comment or the end of the text: "16#luma" gives 16, while
  // "16,11" is an error.
  const bool ended = end == text.data() + text.size() || std::isspace(static_cast<unsigned char>(*end)) || *end == '#';
  if (ec != std::errc() || !ended || value == 0 || value > 32767) {
    return {std::nullopt, base::Error::New("quantization tables: not a number from 1 to 32767 at \"" +
                                           std::string(text.substr(0, 16)) + "\"")};
  }
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return {value, base::Error()};
}

}  // namespace

std::pair<std::vector<QuantTable>, base::Error> ParseQuantTables(std::string_view text) {
  std::vector<QuantTable> tables;
  std::size_t count = 0;
  while (true) {
    auto [number, err] = NextNumber(text);
    if (err) return {{}, err};
    if (!number) break;
    if (count % 64 == 0) tables.emplace_back();
    tables.back()[count % 64] = *number;
    ++count;
  }
  // 100 numbers leave a table part filled and 320 make five tables; both are refused, as is text
  // with no numbers.
  if (count == 0 || count % 64 != 0 || tables.size() > NUM_QUANT_TBLS) {
    return {
        {},
        base::Error::New("quantization tables: " + std::to_string(count) + " numbers, not one to four tables of 64")};
  }
  return {tables, base::Error()};
}

}  // namespace tools
