/*
 * Gathers the request head, message and stack trace into one text and hands it to standard error
 * in a single call.
 */
#include "http/recovery.h"

#include <boost/stacktrace.hpp>
#include <ctime>

#include "log/log.h"
#include "platform/console.h"
#include "platform/time_format.h"
#include "base/format.h"

namespace http {

namespace {

std::string RequestHead(const Request& r) {
  // Version holds both digits, so 11 splits into 1 and 1 for "HTTP/1.1".
  std::string head = base::Format("%s %s HTTP/%d.%d\r\n", r.Method, r.Target, r.Version / 10, r.Version % 10);
  for (const auto& [name, value] : r.Headers) head += name + ": " + value + "\r\n";
  return head;
}

std::string Now() { return platform::FormatLocalTime(std::time(nullptr), "%Y/%m/%d %H:%M:%S"); }

}  // namespace

void ReportRecoveredFailure(const Request& request, std::string_view message) {
  // Taken at the moment of this call; frames already unwound by then are not in it.
  std::string stack = boost::stacktrace::to_string(boost::stacktrace::stacktrace());
  const bool colours = logging::ColoursFor(logging::Output::Stderr);
  platform::WriteStderr(base::Format("\n\n%s%s [Recovery] panic recovered:\n%s\n%s\n%s%s\n", colours ? "\x1b[31m" : "",
                                     Now(), RequestHead(request), message, stack, colours ? "\x1b[0m" : ""));
}

}  // namespace http
