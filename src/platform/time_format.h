#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// Times as calendar text, in the local time zone or in UTC. Safe from any thread.
namespace platform {

// t as strftime's `format` writes it in the local time zone; the text is cut at 63 characters.
std::string FormatLocalTime(std::time_t t, const char* format);

// t's calendar fields in UTC.
std::tm UtcCalendar(std::time_t t);

// The UTC time that text spells in strptime's `format`; nothing unless the whole text matches.
std::optional<std::time_t> ParseUtcTime(std::string_view text, const char* format);

}  // namespace platform
