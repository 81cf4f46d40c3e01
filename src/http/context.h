#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/answer.h"
#include "http/binding.h"
#include "http/json.h"
#include "http/request.h"
#include "http/router.h"
#include "base/error.h"

namespace http {

namespace websocket {
class Listener;
}

// A request whose handler asked to switch to the WebSocket protocol: the handshake's reply, ready to
// write, and who takes the connection when the reply accepts.
struct WebSocketUpgrade {
  bool Accepted = false;
  std::string Reply;
  std::shared_ptr<websocket::Listener> Listener;
};

// One request and its answer, handed to the handler; used by one thread at a time. The handler fills
// the answer, which the connection writes after the handler returns.
class Context {
 public:
  explicit Context(const http::Request& request) : request_(request), start_(std::chrono::steady_clock::now()) {}

  const std::string& Method() const { return request_.Method; }
  const std::string& Path() const { return request_.Path; }
  // The path parameter called name, or "".
  std::string Param(std::string_view name) const;
  std::string_view GetHeader(std::string_view name) const { return FindHeader(request_.Headers, name); }
  const Headers& RequestHeaders() const { return request_.Headers; }
  const std::string& Body() const { return request_.Body; }
  std::string ClientIP() const;
  const http::Request& Request() const { return request_; }

  // Records the status sent with the answer (200 until set).
  void Status(int status);
  // Adds a header to the answer; no effect once the head is written.
  void SetHeader(std::string name, std::string value);
  // Status plus the compact JSON body, Content-Type "application/json; charset=utf-8" unless set.
  void JSON(int status, const JSONValue& value);
  // The same with a body that is already compact JSON text.
  void JSONText(int status, std::string_view json);
  // The same with compact JSON text that is shared, not copied: it stays alive until it was sent.
  void JSONShared(int status, SharedText json);
  // The same with that text gzipped (see WantsGzip).
  void JSONSharedGzipped(int status, SharedText gzipped);
  // Whether a large answer should go gzipped: the client takes gzip and is not on this machine, where
  // sending the bytes as they are costs less than compressing them.
  bool WantsGzip() const;
  // Status plus a body with the given Content-Type.
  void Data(int status, std::string_view contentType, std::string_view body);
  // Answers status with an empty body and records err for the log.
  void AbortWithError(int status, const base::Error& err);
  void AbortWithStatus(int status);
  // Fills record from the JSON body; on failure aborts with 400 carrying the error and returns false.
  template <class T>
  bool BindJSON(const Record<T>& shape, T& record) {
    if (base::Error err = http::BindJSON(request_.Body, shape, record)) {
      AbortWithError(400, err);
      return false;
    }
    return true;
  }
  // Serves the file at path with conditional and range requests.
  void File(const std::string& path);
  // The same with a file the handler opened itself (see platform::OpenFile::Open); path names it.
  void File(platform::OpenedFile opened, const std::string& path);
  // Whether the handler may wait (for a lock, a disk flush, a child process): not on an I/O thread.
  bool MayWait() const { return mayWait_; }
  // Said by a handler that may not wait when it would have to: what it wrote is dropped, and it runs again
  // where it may wait.
  void Postpone();
  // Switches the connection to the WebSocket protocol when the request is a valid handshake; listener
  // then gets the connection. The handshake's reply, refusal or not, is written as it is, without an
  // HTTP head, and the request is logged when the connection ends.
  void Upgrade(std::shared_ptr<websocket::Listener> listener);

  // For the engine, the file answer and the connection.
  void SetParams(Params params) { params_ = std::move(params); }
  // Sets MayWait for the handler's next run, and forgets an earlier postponement.
  void SetMayWait(bool mayWait) {
    mayWait_ = mayWait;
    postponed_ = false;
  }
  bool Postponed() const { return postponed_; }
  void WriteHead(int status, uint64_t contentLength);
  void WriteBody(std::string_view bytes);
  void WriteFile(std::shared_ptr<const platform::OpenFile> file, uint64_t offset, uint64_t length);
  bool Written() const { return written_; }
  int Status() const { return status_; }
  const http::Answer& Answer() const { return answer_; }
  http::Answer TakeAnswer() { return std::move(answer_); }
  const WebSocketUpgrade* PendingUpgrade() const { return upgrade_.get(); }
  const std::vector<std::string>& Errors() const { return errors_; }
  void AddError(std::string text) { errors_.push_back(std::move(text)); }
  std::chrono::steady_clock::time_point Start() const { return start_; }

 private:
  // Sets the JSON Content-Type unless the handler set one.
  void DefaultToJSON();

  const http::Request& request_;
  std::chrono::steady_clock::time_point start_;
  Params params_;
  http::Answer answer_;
  std::unique_ptr<WebSocketUpgrade> upgrade_;
  std::vector<std::string> errors_;
  int status_ = 200;
  bool written_ = false;
  bool mayWait_ = true;
  bool postponed_ = false;
};

// Debug mode: the engine's diagnostic lines on standard error. Set once during start-up.
void SetDebugMode(bool on);
bool DebugMode();
// Writes "[zorv-debug] " and text to standard error when in debug mode.
void DebugPrint(std::string_view text);

}  // namespace http
