/*
 * Checks a request head's Host and Transfer-Encoding headers and reports the first fault as a
 * Boost error code. CheckFraming counts the hosts, then hands over to CheckTransferEncoding, which
 * judges the codings of all such lines as one list. The category at the top supplies the message
 * text for the codes.
 */
#include "http/framing.h"

#include <boost/beast/core/string.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace http {

namespace {

class Category final : public boost::system::error_category {
 public:
  const char* name() const noexcept override { return "http framing"; }
  std::string message(int value) const override {
    switch (static_cast<FramingError>(value)) {
      case FramingError::HostMissing: return "missing Host header";
      case FramingError::HostRepeated: return "more than one Host header";
      case FramingError::LengthUnknown: return "body length unknown: Transfer-Encoding does not end in chunked";
      case FramingError::CodingNotImplemented: return "transfer coding not implemented";
    }
    return "framing error";
  }
};

bool Named(const Header& header, std::string_view name) { return boost::beast::iequals(header.first, name); }

// The codings of every Transfer-Encoding line, in order; empty list elements are skipped.
std::vector<std::string_view> TransferCodings(const Headers& headers) {
  // The views point into the header strings, so the list must not outlive the headers.
  std::vector<std::string_view> codings;
  for (const Header& header : headers) {
    if (!Named(header, "Transfer-Encoding")) continue;
    std::string_view list = header.second;
    for (;;) {
      const std::size_t comma = list.find(',');
      const std::string_view coding = base::TrimBlanks(list.substr(0, comma));
      if (!coding.empty()) codings.push_back(coding);
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
  }
  return codings;
}

// A lone "chunked" passes. "gzip, chunked" has a known end but needs a decoder, so it gives
// CodingNotImplemented; "chunked, chunked" and "chunked, gzip" give LengthUnknown.
boost::system::error_code CheckTransferEncoding(const Request& head) {
  bool present = false;
  for (const Header& header : head.Headers) present = present || Named(header, "Transfer-Encoding");
  // Tested apart from the coding list, because a header with an empty value yields no codings yet
  // must still be rejected.
  if (!present) return {};
  // An HTTP/1.0 peer may not know the coding at all, so its framing cannot be trusted either way.
  if (head.Version < 11) return FramingError::LengthUnknown;
  const std::vector<std::string_view> codings = TransferCodings(head.Headers);
  if (codings.empty() || !boost::beast::iequals(codings.back(), "chunked")) return FramingError::LengthUnknown;
  // Looks at all codings but the last, where a second "chunked" would be one too many.
  for (std::size_t i = 0; i + 1 < codings.size(); ++i) {
    if (boost::beast::iequals(codings[i], "chunked")) return FramingError::LengthUnknown;
  }
  if (codings.size() > 1) return FramingError::CodingNotImplemented;
  return {};
}

}  // namespace

const boost::system::error_category& FramingCategory() {
  // Boost compares categories by address by default, so every code must refer to this single
  // instance.
  static const Category kCategory;
  return kCategory;
}

// Found by argument-dependent lookup when a FramingError is returned as an error_code, as the
// checks here do.
boost::system::error_code make_error_code(FramingError error) { return {static_cast<int>(error), FramingCategory()}; }

boost::system::error_code CheckFraming(const Request& head) {
  std::size_t hosts = 0;
  for (const Header& header : head.Headers) hosts += Named(header, "Host") ? 1 : 0;
  if (hosts > 1) return FramingError::HostRepeated;
  // Version is compared as 11 for HTTP/1.1; older requests may omit Host, but a repeated one is
  // refused in any version.
  if (hosts == 0 && head.Version >= 11) return FramingError::HostMissing;
  return CheckTransferEncoding(head);
}

}  // namespace http
