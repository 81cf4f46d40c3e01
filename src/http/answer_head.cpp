/*
 * Builds the text that precedes an answer's body from the Answer's status, headers and length and
 * a date given by the caller; CurrentHTTPDate keeps such a date cached per thread. The handler's
 * own Date, Content-Length and Connection are dropped, so none appears twice.
 */
#include "http/answer_head.h"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/status.hpp>
#include <charconv>
#include <ctime>

#include "http/http_date.h"

namespace http {

namespace {

bool Named(std::string_view name, std::string_view wanted) { return boost::beast::iequals(name, wanted); }

bool EngineHeader(std::string_view name) {
  return Named(name, "Date") || Named(name, "Content-Length") || Named(name, "Connection");
}

void AppendNumber(std::string& out, uint64_t value) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void AppendHeader(std::string& out, std::string_view name, std::string_view value) {
  out.append(name);
  out.append(": ");
  out.append(value);
  out.append("\r\n");
}

}  // namespace

std::string AnswerHead(const Answer& answer, int version, bool keepAlive, std::string_view date) {
  namespace bhttp = boost::beast::http;
  const auto status = static_cast<unsigned>(answer.Status);
  std::string head;
  head.reserve(160);
  head.append("HTTP/");
  // The version is two digits in one number: 11 gives 11 / 10 = 1 and 11 % 10 = 1, hence
  // "HTTP/1.1".
  AppendNumber(head, static_cast<uint64_t>(version / 10));
  head += '.';
  AppendNumber(head, static_cast<uint64_t>(version % 10));
  head += ' ';
  AppendNumber(head, status);
  head += ' ';
  head.append(bhttp::obsolete_reason(bhttp::int_to_status(status)));
  head.append("\r\n");
  for (const auto& [name, value] : answer.Headers)
    if (!EngineHeader(name)) AppendHeader(head, name, value);
  AppendHeader(head, "Date", date);
  if (status >= 200 && status != 204 && status != 304) {
    head.append("Content-Length: ");
    AppendNumber(head, answer.ContentLength);
    head.append("\r\n");
  }
  // Only a departure from the version's default is written: HTTP/1.1 stays open unless told
  // "close", and HTTP/1.0 closes unless told "keep-alive".
  if (version < 11 && keepAlive) AppendHeader(head, "Connection", "keep-alive");
  if (version >= 11 && !keepAlive) AppendHeader(head, "Connection", "close");
  head.append("\r\n");
  return head;
}

// The reference points at this thread's own text, which a later call here overwrites once the
// second changes; copy it to keep it longer.
const std::string& CurrentHTTPDate() {
  thread_local std::time_t cachedSecond = -1;
  thread_local std::string cachedText;
  const std::time_t now = std::time(nullptr);
  if (now != cachedSecond) {
    cachedText = FormatHTTPDate(now);
    cachedSecond = now;
  }
  return cachedText;
}

}  // namespace http
