/*
 * Collects a request through the callbacks Beast's parser makes as bytes arrive: the request line,
 * then each header field, then the framing check at the end of the head, then the body. All of
 * them fill the same request_, and an error code set in a callback stops the parse.
 * UnreadableStatus later turns such an error into an answer status.
 */
#include "http/request_parser.h"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>

#include "http/framing.h"

namespace http {

RequestParser::RequestParser(std::size_t headLimit, uint64_t bodyLimit) {
  // Beast takes this limit as 32 bits, so headLimit must fit in them.
  header_limit(static_cast<std::uint32_t>(headLimit));
  this->body_limit(bodyLimit);
  // Lets one Put go on from the head into the body when the bytes are already there, instead of
  // stopping after the head.
  eager(true);
}

bool RequestParser::ExpectsContinue() const {
  return boost::beast::iequals(FindHeader(request_.Headers, "Expect"), "100-continue");
}

void RequestParser::on_request_impl(boost::beast::http::verb, Sv method, Sv target, int version, ErrorCode&) {
  request_.Method.assign(method.data(), method.size());
  request_.Target.assign(target.data(), target.size());
  request_.Version = version;
}

void RequestParser::on_field_impl(boost::beast::http::field, Sv name, Sv value, ErrorCode&) {
  request_.Headers.emplace_back(std::string(name.data(), name.size()), std::string(value.data(), value.size()));
}

// Runs once the header fields are in, so the check can weigh them against each other.
void RequestParser::on_header_impl(ErrorCode& ec) { ec = CheckFraming(request_); }

void RequestParser::on_body_init_impl(const boost::optional<std::uint64_t>& contentLength, ErrorCode&) {
  // Saves regrowth while the body arrives; a chunked body announces no length and grows as it
  // comes.
  if (contentLength) request_.Body.reserve(static_cast<std::size_t>(*contentLength));
}

std::size_t RequestParser::on_body_impl(Sv body, ErrorCode&) {
  request_.Body.append(body.data(), body.size());
  // Tells the parser that the whole piece was consumed.
  return body.size();
}

std::size_t RequestParser::on_chunk_body_impl(std::uint64_t, Sv body, ErrorCode&) {
  request_.Body.append(body.data(), body.size());
  return body.size();
}

int UnreadableStatus(const boost::beast::error_code& ec) {
  namespace bhttp = boost::beast::http;
  if (ec == bhttp::error::header_limit) return 431;
  if (ec == bhttp::error::body_limit) return 413;
  if (ec == FramingError::CodingNotImplemented) return 501;
  return 400;
}

}  // namespace http
