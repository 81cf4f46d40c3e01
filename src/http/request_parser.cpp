#include "http/request_parser.h"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>

#include "http/framing.h"

namespace http {

RequestParser::RequestParser(std::size_t head_limit, uint64_t body_limit) {
  header_limit(static_cast<std::uint32_t>(head_limit));
  this->body_limit(body_limit);
  eager(true);
}

bool RequestParser::ExpectsContinue() const {
  return boost::beast::iequals(FindHeader(request_.headers, "Expect"), "100-continue");
}

void RequestParser::on_request_impl(boost::beast::http::verb, sv method, sv target, int version, error_code&) {
  request_.method.assign(method.data(), method.size());
  request_.target.assign(target.data(), target.size());
  request_.version = version;
}

void RequestParser::on_field_impl(boost::beast::http::field, sv name, sv value, error_code&) {
  request_.headers.emplace_back(std::string(name.data(), name.size()), std::string(value.data(), value.size()));
}

void RequestParser::on_header_impl(error_code& ec) { ec = CheckFraming(request_); }

void RequestParser::on_body_init_impl(const boost::optional<std::uint64_t>& content_length, error_code&) {
  if (content_length) request_.body.reserve(static_cast<std::size_t>(*content_length));
}

std::size_t RequestParser::on_body_impl(sv body, error_code&) {
  request_.body.append(body.data(), body.size());
  return body.size();
}

std::size_t RequestParser::on_chunk_body_impl(std::uint64_t, sv body, error_code&) {
  request_.body.append(body.data(), body.size());
  return body.size();
}

int UnreadableStatus(const boost::beast::error_code& ec) {
  namespace bhttp = boost::beast::http;
  if (ec == bhttp::error::header_limit) return 431;
  if (ec == bhttp::error::body_limit) return 413;
  if (ec == FramingError::kCodingNotImplemented) return 501;
  return 400;
}

}  // namespace http
