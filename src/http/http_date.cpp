/*
 * Turns times into HTTP date text and back, in UTC both ways.
 */
#include "http/http_date.h"

#include <cstdio>

#include "platform/time_format.h"

namespace http {

std::string FormatHTTPDate(std::time_t t) {
  const std::tm tm = platform::UtcCalendar(t);
  // Fixed English names, picked by tm_wday and tm_mon, so the process locale cannot change the
  // text.
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday,
                kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

std::optional<std::time_t> ParseHTTPDate(std::string_view text) {
  // The first format that fits wins. The second takes dashes and a two-digit year; the third has
  // the year last and no GMT.
  for (const char* format : {"%a, %d %b %Y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT", "%a %b %e %H:%M:%S %Y"}) {
    if (const std::optional<std::time_t> t = platform::ParseUtcTime(text, format)) return t;
  }
  return std::nullopt;
}

}  // namespace http
