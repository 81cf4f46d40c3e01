#pragma once

#include <string_view>

// Small text helpers shared by the layers that read protocol text. Pure functions.
namespace util {

// text without the blanks and tabs at either end.
std::string_view TrimBlanks(std::string_view text);

// The value of a hexadecimal digit, or -1 when c is none.
int HexDigitValue(char c);

}  // namespace util
