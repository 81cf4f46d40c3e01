#pragma once

#include <string_view>

#include "base/error.h"

// Well-formedness of request URIs as a server receives them. Pure functions; safe from any thread.
namespace http {

// Checks that text is a request URI: a scheme (a letter, then letters, digits, "+", "-" or ".") with ":"
// and a well-formed rest, or a path starting with "/". A query is taken as it is; with a scheme and "//",
// the authority's user, host and port must be well-formed; percent escapes must be complete. The error
// reads `parse "TEXT": why`.
base::Error CheckRequestURI(std::string_view text);

// Checks that scheme "://" host uri forms a URL naming a server: host not empty, uri starting with "/",
// and the whole a well-formed request URI.
base::Error CheckLocation(std::string_view scheme, std::string_view host, std::string_view uri);

}  // namespace http
