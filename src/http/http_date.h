#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace http {

// "Mon, 02 Jan 2006 15:04:05 GMT".
std::string FormatHTTPDate(std::time_t t);
// Accepts the preferred form, the RFC 850 form and asctime's; nullopt otherwise.
std::optional<std::time_t> ParseHTTPDate(std::string_view text);

}  // namespace http
