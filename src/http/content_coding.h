#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "util/error.h"

// Content codings of answers: whether a client takes gzip, and the gzip form of a text.
namespace http {

// Whether an Accept-Encoding value lets the answer come gzipped: "gzip" (or its old name "x-gzip") with a
// weight above zero, or, when neither is named, "*" with one. Letter case and blanks do not matter.
bool AcceptsGzip(std::string_view acceptEncoding);

// text as one gzip member, deflated at the fastest level: large, repetitive answers shrink many times at
// a few milliseconds per megabyte.
[[nodiscard]] std::pair<std::string, util::Error> Gzip(std::string_view text);

}  // namespace http
