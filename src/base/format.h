#pragma once

#include <concepts>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/error.h"

namespace base {

// The plain text form of a value: a text unchanged, an error by its message, a number in decimal,
// a boolean as true or false.
inline std::string ToText(std::string_view s) { return std::string(s); }
inline std::string ToText(const char* s) { return s ? std::string(s) : std::string(); }
inline std::string ToText(const std::string& s) { return s; }
inline std::string ToText(const Error& e) { return e.Message(); }
inline std::string ToText(bool b) { return b ? "true" : "false"; }
inline std::string ToText(char c) { return std::string(1, c); }
template <class T>
requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>) std::string ToText(T v) {
  if constexpr (std::is_floating_point_v<T>) {
    std::ostringstream out;
    out << v;
    return out.str();
  } else {
    return std::to_string(v);
  }
}

namespace detail {
std::string Format(std::string_view format, const std::string* args, std::size_t count);
}

// A printf-like formatter that is safe with any argument: each verb "%v", "%s" or "%d" takes the next
// argument's text form; "%%" is a percent sign. Padding such as "%3d", "%-7s" or "%02d" is honoured.
// Arguments are never themselves read as formats.
template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
  const std::string texts[] = {ToText(args)..., std::string()};
  return detail::Format(format, texts, sizeof...(Args));
}

}  // namespace base
