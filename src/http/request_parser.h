#pragma once

#include <boost/beast/http/basic_parser.hpp>
#include <cstdint>

#include "http/request.h"

namespace http {

// Beast's strict HTTP/1 parser, filling a Request as the bytes come: fed with Put, it reports when the
// head and the whole request are in. A head that breaks the framing rules (http/framing.h) fails the
// parse. One parser per request; used by one thread.
class RequestParser : public boost::beast::http::basic_parser<true> {
 public:
  RequestParser(std::size_t headLimit, uint64_t bodyLimit);

  // The request parsed so far; complete once is_done().
  http::Request& Request() { return request_; }
  // True when the head asks the client to wait for "100 Continue" before it sends the body.
  bool ExpectsContinue() const;

 private:
  using ErrorCode = boost::beast::error_code;
  using Sv = boost::beast::string_view;
  void on_request_impl(boost::beast::http::verb, Sv method, Sv target, int version, ErrorCode&) override;
  void on_response_impl(int, Sv, int, ErrorCode&) override {}
  void on_field_impl(boost::beast::http::field, Sv name, Sv value, ErrorCode&) override;
  void on_header_impl(ErrorCode& ec) override;
  void on_body_init_impl(const boost::optional<std::uint64_t>& contentLength, ErrorCode&) override;
  std::size_t on_body_impl(Sv body, ErrorCode&) override;
  void on_chunk_header_impl(std::uint64_t, Sv, ErrorCode&) override {}
  std::size_t on_chunk_body_impl(std::uint64_t, Sv body, ErrorCode&) override;
  void on_finish_impl(ErrorCode&) override {}

  http::Request request_;
};

// The status that answers a request the parser failed on: 431 for a head too large, 413 for a body too
// large, 501 for a transfer coding it cannot undo, else 400.
int UnreadableStatus(const boost::beast::error_code& ec);

}  // namespace http
