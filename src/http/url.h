#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace http {

// Splits a request target into its path and query (without the "?"). An absolute-form target
// ("http://host/p") gives its path.
struct Target {
  std::string Path;
  std::string Query;
};
Target SplitTarget(std::string_view target);

// Decodes the %XX escapes of a path ("+" stays a plus); nullopt when an escape is malformed.
std::optional<std::string> PathUnescape(std::string_view path);

// Escapes a decoded path for a Location header, keeping "/" and the characters a path may hold.
std::string PathEscape(std::string_view path);

}  // namespace http
