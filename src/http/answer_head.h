#pragma once

#include <string>
#include <string_view>

#include "http/answer.h"

namespace http {

// The head of an answer as it goes on the wire: the status line with the standard reason, the
// handler's headers in order, then Date, Content-Length (not for 1xx, 204 and 304) and the Connection
// header that keep-alive needs for the request's version (11 for HTTP/1.1). Handler headers of these three
// names are replaced.
std::string AnswerHead(const Answer& answer, int version, bool keepAlive, std::string_view date);

// The Date header's value for now, formatted once per second per thread.
const std::string& CurrentHTTPDate();

}  // namespace http
