#pragma once

#include <boost/system/error_code.hpp>
#include <type_traits>

#include "http/request.h"

// The framing rules of HTTP/1.1 that Beast's parser leaves to its user, checked once a request's head is
// in. Where a body ends must not be readable two ways, or the body's bytes could be served as a request
// of their own (request smuggling): a Transfer-Encoding must end in "chunked", applied once, with no
// coding before it that the server would not undo. And an HTTP/1.1 request names its host exactly once.
// Pure functions; safe from any thread.
namespace http {

enum class FramingError {
  HostMissing = 1,
  HostRepeated,
  LengthUnknown,         // a Transfer-Encoding that does not end in one "chunked", or one in HTTP/1.0
  CodingNotImplemented,  // a coding other than "chunked" before the final "chunked"
};

const boost::system::error_category& FramingCategory();
boost::system::error_code make_error_code(FramingError error);

// The first framing fault of a request's head, or no error.
boost::system::error_code CheckFraming(const Request& head);

}  // namespace http

template <>
struct boost::system::is_error_code_enum<http::FramingError> : std::true_type {};
