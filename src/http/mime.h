#pragma once

#include <string>
#include <string_view>

namespace http {

// The media type for a file name's extension (letter case ignored): a built-in table, extended by
// /etc/mime.types when present; "" when unknown.
std::string TypeByExtension(std::string_view fileName);

// The media type sniffed from a file's first bytes: PNG, JPEG, GIF, WebP, BMP, else plain text when no
// byte looks binary, else "application/octet-stream".
std::string SniffContentType(std::string_view head);

}  // namespace http
