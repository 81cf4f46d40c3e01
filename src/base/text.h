#pragma once

#include <optional>
#include <string>
#include <string_view>

// Small text helpers shared by the layers that read and write protocol text. Pure functions.
namespace base {

inline constexpr std::string_view kLowerHexDigits = "0123456789abcdef";
inline constexpr std::string_view kUpperHexDigits = "0123456789ABCDEF";

// text without the blanks and tabs at either end.
std::string_view TrimBlanks(std::string_view text);

// text with the ASCII letters lower-cased; every other byte as it is, whatever the locale.
std::string AsciiLower(std::string_view text);

// The length of the well-formed UTF-8 sequence of two to four bytes starting at text[at], or 0 when none
// starts there: no overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t UTF8SequenceLength(std::string_view text, std::size_t at);

// Appends byte as two hexadecimal digits taken from digits (kLowerHexDigits or kUpperHexDigits).
void AppendHexByte(std::string& out, unsigned char byte, std::string_view digits = kLowerHexDigits);

// text in double quotes for a message: quotes and backslashes behind a backslash, control bytes as \xHH.
std::string Quote(std::string_view text);

// host as it stands before ":port": an IPv6 address (it holds a colon) in brackets, anything else as it is.
std::string BracketHost(std::string_view host);

// value rounded to one decimal, as people read sizes, shares and scores: "26.7", "-3.0".
std::string OneDecimal(double value);

// The value of a hexadecimal digit, or -1 when c is none.
int HexDigitValue(char c);

// The byte that the escape "%XY" starting at text[at] stands for, or -1 when none starts there.
int PercentEscapedByte(std::string_view text, std::size_t at);
// text with every "%XY" escape replaced by its byte; nothing when a "%" starts no valid escape.
std::optional<std::string> PercentDecode(std::string_view text);

}  // namespace base
