#pragma once

#include <string>
#include <string_view>

#include "http/context.h"

// Keeps the API to the user's own front end: a web page must not reach it by DNS rebinding (Host), make
// it change files by a cross-site POST or listen to its events (Origin), nor have the browser fetch from
// it for a foreign page, images included (Sec-Fetch-Site).
namespace http {

// True for "localhost", a 127.x.x.x address or "[::1]", with or without a port.
bool IsLoopbackHost(std::string_view host);

// Why the request is refused, or "" when it may pass. check_host is on while listening on loopback.
std::string RefusalReason(std::string_view method, const Headers& headers, bool checkHost);

}  // namespace http
