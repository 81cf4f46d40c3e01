#pragma once

#include <string>
#include <string_view>

// How text from outside (request paths, file names, tool output, errors that carry them) appears in a log
// line, so that no such text can split a line, forge one, or reach the terminal as a command. Pure.
//
// Printable ASCII and valid UTF-8 stay as they are. A line feed, carriage return and tab become "\n",
// "\r" and "\t"; every other byte below 0x20, DEL, each byte of a C1 control (U+0080 to U+009F, which some
// terminals obey like ESC sequences) and each byte that is not part of valid UTF-8 becomes "\xHH"
// (lower-case hex). A backslash stays one backslash: Windows paths are full of them, and a line must stay
// readable; what cannot be forged is a line break or a terminal command, not a backslash.
namespace logging {

void AppendEscaped(std::string& out, std::string_view text);
std::string Escaped(std::string_view text);

}  // namespace logging
