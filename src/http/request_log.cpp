#include "http/request_log.h"

#include <ctime>

#include "log/escape.h"
#include "log/log.h"
#include "platform/time_format.h"
#include "base/duration.h"
#include "base/format.h"
#include "base/text.h"

namespace http {

namespace {

constexpr const char* kReset = "\x1b[0m";

const char* StatusColour(int status) {
  if (status >= 200 && status < 300) return "\x1b[97;42m";
  if (status >= 300 && status < 400) return "\x1b[90;47m";
  if (status >= 400 && status < 500) return "\x1b[97;43m";
  return "\x1b[97;41m";
}

const char* MethodColour(std::string_view method) {
  if (method == "GET") return "\x1b[97;44m";
  if (method == "POST") return "\x1b[97;46m";
  if (method == "PUT") return "\x1b[97;43m";
  if (method == "DELETE") return "\x1b[97;41m";
  if (method == "PATCH") return "\x1b[97;42m";
  if (method == "HEAD") return "\x1b[97;45m";
  if (method == "OPTIONS") return "\x1b[90;47m";
  return kReset;
}

// Local time takes a process-wide lock; each thread formats a given second only once.
std::string LocalTime(std::chrono::system_clock::time_point when) {
  thread_local std::time_t cachedSecond = -1;
  thread_local std::string cachedText;
  std::time_t t = std::chrono::system_clock::to_time_t(when);
  if (t != cachedSecond) {
    cachedText = platform::FormatLocalTime(t, "%Y/%m/%d - %H:%M:%S");
    cachedSecond = t;
  }
  return cachedText;
}

// Pads text on the left to width characters (UTF-8 continuation bytes count for nothing).
void AppendRightAligned(std::string& out, std::string_view text, std::size_t width) {
  std::size_t characters = 0;
  for (char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  if (characters < width) out.append(width - characters, ' ');
  out += text;
}

}  // namespace

// The line of " %v |%s %3d %s| %13v | %15s |%s  %s %-7s %s\n%s" behind the tag, built by appending: it
// is written for every request. The client, method, path and errors come from outside and are escaped.
std::string FormatRequestLog(const RequestLogEntry& e, bool colours) {
  std::string line;
  line.reserve(112 + e.Client.size() + e.Path.size());
  line += "[zorv] ";
  line += LocalTime(e.End);
  line += " |";
  if (colours) line += StatusColour(e.Status);
  line += ' ';
  AppendRightAligned(line, std::to_string(e.Status), 3);
  line += ' ';
  if (colours) line += kReset;
  line += "| ";
  AppendRightAligned(line, base::FormatDuration(e.Latency), 13);
  line += " | ";
  AppendRightAligned(line, logging::Escaped(e.Client), 15);
  line += " |";
  if (colours) line += MethodColour(e.Method);
  line += "  ";
  logging::AppendEscaped(line, e.Method);
  line += ' ';
  if (colours) line += kReset;
  line += "    ";  // the reset code left-aligned in seven characters
  logging::AppendEscaped(line, e.Path);
  line += '\n';
  for (std::size_t i = 0; i < e.Errors.size(); ++i) {
    line += base::Format("Error #%02d: %s\n", i + 1, logging::Escaped(e.Errors[i]));
  }
  return line;
}

bool RequestLogColours() {
  static const bool kColours = logging::ColoursFor(logging::Output::Stdout);
  return kColours;
}

std::string ClientAddress(std::string_view forwardedFor, std::string_view realIP, std::string_view remote) {
  std::string_view first = base::TrimBlanks(forwardedFor.substr(0, forwardedFor.find(',')));
  if (!first.empty()) return std::string(first);
  if (!base::TrimBlanks(realIP).empty()) return std::string(base::TrimBlanks(realIP));
  std::size_t colon = remote.rfind(':');
  if (colon == std::string_view::npos) return "";
  std::string_view host = remote.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return std::string(host);
}

}  // namespace http
