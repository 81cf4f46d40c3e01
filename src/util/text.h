#pragma once

#include <optional>
#include <string>
#include <string_view>

// Small text helpers shared by the layers that read protocol text. Pure functions.
namespace util {

// text without the blanks and tabs at either end.
std::string_view TrimBlanks(std::string_view text);

// The value of a hexadecimal digit, or -1 when c is none.
int HexDigitValue(char c);

// The byte that the escape "%XY" starting at text[at] stands for, or -1 when none starts there.
int PercentEscapedByte(std::string_view text, std::size_t at);
// text with every "%XY" escape replaced by its byte; nothing when a "%" starts no valid escape.
std::optional<std::string> PercentDecode(std::string_view text);

}  // namespace util
