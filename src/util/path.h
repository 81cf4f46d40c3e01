#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Pure path rules, in a POSIX and a Windows flavour so both can be tested anywhere; the running build
// uses kNative. "Clean" resolves "." and ".." lexically, collapses separators and drops a trailing one.
namespace util::path {

enum class Flavour { Posix, Windows };

#ifdef _WIN32
inline constexpr Flavour kNative = Flavour::Windows;
#else
inline constexpr Flavour kNative = Flavour::Posix;
#endif

// Cleans with "/" as the only separator; a backslash is an ordinary character. "" gives ".".
std::string SlashClean(std::string_view p);
// Joins the non-empty parts with "/" and cleans the result; all parts empty gives "".
std::string SlashJoin(std::initializer_list<std::string_view> parts);

// The platform's rules: on Windows both separators count, results use "\", and a drive or UNC prefix
// is kept apart from the elements.
std::string Clean(std::string_view p, Flavour f = kNative);
std::string Join(std::initializer_list<std::string_view> parts, Flavour f = kNative);
// The last element ("." for "", the separator for a path of separators only).
std::string Base(std::string_view p, Flavour f = kNative);
// Everything but the last element, cleaned ("." when there is no folder part).
std::string Dir(std::string_view p, Flavour f = kNative);
bool IsAbs(std::string_view p, Flavour f = kNative);
// True when the two cleaned paths are equal: they name the same folder or file.
bool SamePlace(std::string_view a, std::string_view b, Flavour f = kNative);

}  // namespace util::path
