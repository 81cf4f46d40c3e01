#include <time.h>

#include <iomanip>
#include <locale>
#include <sstream>

#include "platform/time_format.h"

namespace platform {

std::string FormatLocalTime(std::time_t t, const char* format) {
  std::tm tm{};
  ::localtime_s(&tm, &t);
  char text[64];
  return std::string(text, std::strftime(text, sizeof text, format, &tm));
}

std::tm UtcCalendar(std::time_t t) {
  std::tm tm{};
  ::gmtime_s(&tm, &t);
  return tm;
}

// The C runtime has no strptime; the standard library's time parser reads the same formats.
std::optional<std::time_t> ParseUtcTime(std::string_view text, const char* format) {
  std::istringstream in{std::string(text)};
  in.imbue(std::locale::classic());
  std::tm tm{};
  in >> std::get_time(&tm, format);
  if (in.fail() || in.peek() != std::char_traits<char>::eof()) return std::nullopt;
  const std::time_t t = ::_mkgmtime(&tm);
  if (t == -1) return std::nullopt;
  return t;
}

}  // namespace platform
