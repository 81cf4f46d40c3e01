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
  RequestParser(std::size_t head_limit, uint64_t body_limit);

  // The request parsed so far; complete once is_done().
  Request& request() { return request_; }
  // True when the head asks the client to wait for "100 Continue" before it sends the body.
  bool ExpectsContinue() const;

 private:
  using error_code = boost::beast::error_code;
  using sv = boost::beast::string_view;
  void on_request_impl(boost::beast::http::verb, sv method, sv target, int version, error_code&) override;
  void on_response_impl(int, sv, int, error_code&) override {}
  void on_field_impl(boost::beast::http::field, sv name, sv value, error_code&) override;
  void on_header_impl(error_code& ec) override;
  void on_body_init_impl(const boost::optional<std::uint64_t>& content_length, error_code&) override;
  std::size_t on_body_impl(sv body, error_code&) override;
  void on_chunk_header_impl(std::uint64_t, sv, error_code&) override {}
  std::size_t on_chunk_body_impl(std::uint64_t, sv body, error_code&) override;
  void on_finish_impl(error_code&) override {}

  Request request_;
};

// The status that answers a request the parser failed on: 431 for a head too large, 413 for a body too
// large, 501 for a transfer coding it cannot undo, else 400.
int UnreadableStatus(const boost::beast::error_code& ec);

}  // namespace http
