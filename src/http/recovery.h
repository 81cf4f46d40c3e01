#pragma once

#include <string>
#include <string_view>

#include "http/context.h"

namespace http {

// The failure report for a handler that threw: the request head, the message and a stack trace,
// written whole to standard error.
void ReportRecoveredFailure(const Request& request, std::string_view message);

}  // namespace http
