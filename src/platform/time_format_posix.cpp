/*
 * Converts between time_t, calendar fields and text with the C library, keeping the calendar
 * fields in locals so that calls share no buffer.
 */
#include <time.h>

#include "platform/time_format.h"

namespace platform {

std::string FormatLocalTime(std::time_t t, const char* format) {
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char text[64];
  return std::string(text, std::strftime(text, sizeof text, format, &tm));
}

std::tm UtcCalendar(std::time_t t) {
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  return tm;
}

std::optional<std::time_t> ParseUtcTime(std::string_view text, const char* format) {
  const std::string s(text);
  std::tm tm{};
  const char* end = ::strptime(s.c_str(), format, &tm);
  // strptime returns where it stopped, so "12:30x" read with "%H:%M" ends at the x and is
  // rejected.
  if (!end || *end != '\0') return std::nullopt;
  return ::timegm(&tm);
}

}  // namespace platform
