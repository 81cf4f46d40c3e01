#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/binding.h"
#include "http/json.h"
#include "http/router.h"
#include "util/error.h"

namespace http {

using Header = std::pair<std::string, std::string>;
using Headers = std::vector<Header>;

// The value of the first header called name (letter case ignored), or "".
std::string_view FindHeader(const Headers& headers, std::string_view name);

// What the engine read of one request.
struct Request {
  std::string method;
  std::string target;  // as received
  std::string path;    // percent-decoded, without the query
  std::string query;
  Headers headers;
  std::string body;
  std::string remote;  // "ip:port" of the peer
  int version = 11;    // 10 for HTTP/1.0, 11 for HTTP/1.1
};

// What a handler gets when it takes its connection over; defined in http/hijack.h, which brings in Asio.
struct HijackedConnection;

// How a Context writes on its connection; the engine implements it.
class Transport {
 public:
  virtual ~Transport() = default;
  // The status line and headers, with the body length; the engine adds its own connection headers.
  virtual void WriteHead(int status, const Headers& headers, uint64_t content_length) = 0;
  virtual void WriteBody(std::string_view bytes) = 0;
  // length bytes of the open file fd from offset, copied by the kernel.
  virtual void WriteFile(int fd, uint64_t offset, uint64_t length) = 0;
  virtual HijackedConnection Hijack() = 0;
};

// One request and its answer, handed to the handler on the connection's thread; not shared.
class Context {
 public:
  Context(const Request& request, Transport& transport)
      : request_(request), transport_(transport), start_(std::chrono::steady_clock::now()) {}

  const std::string& Method() const { return request_.method; }
  const std::string& Path() const { return request_.path; }
  // The path parameter called name, or "".
  std::string Param(std::string_view name) const;
  std::string_view GetHeader(std::string_view name) const { return FindHeader(request_.headers, name); }
  const Headers& RequestHeaders() const { return request_.headers; }
  const std::string& Body() const { return request_.body; }
  std::string ClientIP() const;
  const Request& request() const { return request_; }

  // Records the status sent with the answer (200 until set).
  void Status(int status);
  // Adds a header to the answer.
  void SetHeader(std::string name, std::string value);
  // Status plus the compact JSON body, Content-Type "application/json; charset=utf-8" unless set.
  void JSON(int status, const Json& value);
  // The same with a body that is already compact JSON text.
  void JSONText(int status, std::string_view json);
  // Status plus a body with the given Content-Type.
  void Data(int status, std::string_view content_type, std::string_view body);
  // Sends status with an empty body at once, marks the request answered and records err for the log.
  void AbortWithError(int status, const util::Error& err);
  void AbortWithStatus(int status);
  // Fills record from the JSON body; on failure aborts with 400 carrying the error and returns false.
  template <class T>
  bool BindJSON(const Record<T>& shape, T& record) {
    if (util::Error err = http::BindJSON(request_.body, shape, record)) {
      AbortWithError(400, err);
      return false;
    }
    return true;
  }
  // Serves the file at path with conditional and range requests.
  void File(const std::string& path);

  // Takes the connection over (see http/hijack.h).
  HijackedConnection Hijack();

  // For the engine and the file answer.
  void SetParams(Params params) { params_ = std::move(params); }
  void WriteHead(int status, uint64_t content_length);
  void WriteBody(std::string_view bytes) { transport_.WriteBody(bytes); }
  void WriteFile(int fd, uint64_t offset, uint64_t length) { transport_.WriteFile(fd, offset, length); }
  bool Written() const { return written_; }
  bool Aborted() const { return aborted_; }
  bool Hijacked() const { return hijacked_; }
  int status() const { return status_; }
  Headers& answer_headers() { return answer_headers_; }
  const std::vector<std::string>& errors() const { return errors_; }
  void AddError(std::string text) { errors_.push_back(std::move(text)); }
  std::chrono::steady_clock::time_point start() const { return start_; }

 private:
  const Request& request_;
  Transport& transport_;
  std::chrono::steady_clock::time_point start_;
  Params params_;
  Headers answer_headers_;
  std::vector<std::string> errors_;
  int status_ = 200;
  bool written_ = false;
  bool aborted_ = false;
  bool hijacked_ = false;
};

// Debug mode: the engine's diagnostic lines on standard error. Set once during start-up.
void SetDebugMode(bool on);
bool DebugMode();
// Writes "[zorv-debug] " and text to standard error when in debug mode.
void DebugPrint(std::string_view text);

}  // namespace http
