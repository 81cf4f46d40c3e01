#pragma once

#include <stdexcept>
#include <string>
#include <type_traits>

#include "base/error.h"
#include "base/format.h"

namespace base {

// The failure PanicIf raises; nothing in the server catches it but main, which ends the process.
class Panic : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace detail {
[[noreturn]] void Raise(const std::string& text);
inline void PanicIfOne(const Error& err) {
  if (err) Raise(err.Message());
}
inline void PanicIfOne(std::string_view text) {
  if (!text.empty()) Raise(std::string(text));
}
inline void PanicIfOne(const char* text) { PanicIfOne(std::string_view(text ? text : "")); }
template <class T>
void PanicIfOne(const T&) {}
}  // namespace detail

// A conditional stop. One argument: raises a non-null error or a non-empty text, else returns. Two
// arguments: the first must be a boolean flag; when it is true the second is raised. Any other number of
// arguments raises "invalid PanicIf variable numbers(1,2): N".
template <class... Args>
void PanicIf(const Args&... args) {
  constexpr std::size_t kN = sizeof...(Args);
  if constexpr (kN == 1) {
    (detail::PanicIfOne(args), ...);
  } else if constexpr (kN == 2) {
    auto call = [](const auto& flag, const auto& value) {
      if constexpr (!std::is_same_v<std::decay_t<decltype(flag)>, bool>) {
        detail::Raise("invalid PanicIf flag: not a boolean");
      } else if (flag) {
        detail::Raise(ToText(value));
      }
    };
    call(args...);
  } else {
    detail::Raise(Format("invalid PanicIf variable numbers(1,2): %d", kN));
  }
}

}  // namespace base
