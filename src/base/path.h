#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Pure path rules, in a POSIX and a Windows flavour so both can be tested anywhere; the running build
// uses kNativePaths. Cleaning resolves "." and ".." lexically, collapses separators and drops a trailing one.
namespace base {

enum class PathFlavour { Posix, Windows };

#ifdef _WIN32
inline constexpr PathFlavour kNativePaths = PathFlavour::Windows;
#else
inline constexpr PathFlavour kNativePaths = PathFlavour::Posix;
#endif

// Cleans with "/" as the only separator; a backslash is an ordinary character. "" gives ".".
std::string SlashClean(std::string_view p);
// Joins the non-empty parts with "/" and cleans the result; all parts empty gives "".
std::string SlashJoin(std::initializer_list<std::string_view> parts);

// The platform's rules: on Windows both separators count, results use "\", and a drive or UNC prefix
// is kept apart from the elements.
std::string CleanPath(std::string_view p, PathFlavour f = kNativePaths);
std::string JoinPath(std::initializer_list<std::string_view> parts, PathFlavour f = kNativePaths);
// The last element ("." for "", the separator for a path of separators only).
std::string BaseName(std::string_view p, PathFlavour f = kNativePaths);
// Everything but the last element, cleaned ("." when there is no folder part).
std::string DirName(std::string_view p, PathFlavour f = kNativePaths);
bool IsAbsolutePath(std::string_view p, PathFlavour f = kNativePaths);
// Why p can name no file under the flavour's rules ("" when it can): a NUL byte anywhere; on Windows
// also a control character or one of < > " | ? * in a name, or a colon outside a drive prefix.
std::string ImpossiblePathReason(std::string_view p, PathFlavour f = kNativePaths);
// True when the two cleaned paths are equal: they name the same folder or file.
bool SamePlace(std::string_view a, std::string_view b, PathFlavour f = kNativePaths);

}  // namespace base
