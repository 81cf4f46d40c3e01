/*
 * Collects a handler's answer in memory: headers, then the head's status and length, then body
 * parts that hold text, shared text or a file range. Nothing reaches the socket from here; the
 * connection takes the finished answer, or the pending upgrade, after the handler has run. Headers
 * have to be set before the head is written, because later ones are dropped.
 */
#include "http/context.h"

#include <atomic>
#include <boost/beast/core/string.hpp>

#include "http/content_coding.h"
#include "http/request_log.h"
#include "http/websocket/handshake.h"
#include "platform/console.h"
#include "base/format.h"

namespace http {

namespace {
std::atomic<bool> debugMode{false};
}

void SetDebugMode(bool on) { debugMode.store(on, std::memory_order_relaxed); }
bool DebugMode() { return debugMode.load(std::memory_order_relaxed); }
void DebugPrint(std::string_view text) {
  if (DebugMode()) platform::WriteStderr("[zorv-debug] " + std::string(text));
}

// Returns the first match, as a view into headers that lives no longer than they do. A missing
// header and an empty one look the same.
std::string_view FindHeader(const Headers& headers, std::string_view name) {
  for (const auto& [key, value] : headers)
    if (boost::beast::iequals(key, name)) return value;
  return {};
}

std::string Context::Param(std::string_view name) const {
  for (const auto& [key, value] : params_)
    if (key == name) return value;
  return {};
}

std::string Context::ClientIP() const {
  return ClientAddress(GetHeader("X-Forwarded-For"), GetHeader("X-Real-Ip"), request_.Remote);
}

void Context::Status(int status) {
  if (written_ && status != status_)
    DebugPrint(base::Format("[WARNING] Headers were already written. Wanted to override status code %d with %d\n",
                            status_, status));
  status_ = status;
}

void Context::SetHeader(std::string name, std::string value) {
  if (!written_) answer_.Headers.emplace_back(std::move(name), std::move(value));
}

void Context::WriteHead(int status, uint64_t contentLength) {
  Status(status);
  // The first head stands: a later call changes status_, but not the status or length to be sent.
  if (written_) return;
  written_ = true;
  answer_.Status = status;
  answer_.ContentLength = contentLength;
}

void Context::WriteBody(std::string_view bytes) {
  if (!bytes.empty()) answer_.Body.emplace_back(std::string(bytes));
}

// An answer holds one file, and its ranges all refer to it, so a second call with another file
// would redirect the earlier ranges too.
void Context::WriteFile(std::shared_ptr<const platform::OpenFile> file, uint64_t offset, uint64_t length) {
  answer_.File = std::move(file);
  answer_.Body.emplace_back(FileRange{offset, length});
}

void Context::JSON(int status, const JSONValue& value) { JSONText(status, value.Encode()); }

void Context::DefaultToJSON() {
  if (FindHeader(answer_.Headers, "Content-Type").empty()) SetHeader("Content-Type", "application/json; charset=utf-8");
}

void Context::JSONText(int status, std::string_view json) {
  DefaultToJSON();
  WriteHead(status, json.size());
  WriteBody(json);
}

void Context::JSONShared(int status, SharedText json) {
  DefaultToJSON();
  // The size is read before json is moved away below; json must not be null.
  WriteHead(status, json->size());
  if (!json->empty()) answer_.Body.emplace_back(std::move(json));
}

void Context::JSONSharedGzipped(int status, SharedText gzipped) {
  // This has to come before JSONShared, which writes the head. The Content-Length is then the
  // compressed size.
  SetHeader("Content-Encoding", "gzip");
  JSONShared(status, std::move(gzipped));
}

// A loopback client gets false whatever it accepts; for others "gzip;q=0" gives false and
// "*;q=0.5" true.
bool Context::WantsGzip() const { return !request_.RemoteIsLoopback && AcceptsGzip(GetHeader("Accept-Encoding")); }

void Context::Data(int status, std::string_view contentType, std::string_view body) {
  SetHeader("Content-Type", std::string(contentType));
  WriteHead(status, body.size());
  WriteBody(body);
}

void Context::AbortWithStatus(int status) { WriteHead(status, 0); }

void Context::AbortWithError(int status, const base::Error& err) {
  AbortWithStatus(status);
  errors_.push_back(err.Message());
}

// Clears what the handler has put together so far, so that a second run starts from a blank
// answer; headers left over would otherwise be sent twice.
void Context::Postpone() {
  postponed_ = true;
  answer_ = http::Answer{};
  upgrade_.reset();
  errors_.clear();
  status_ = 200;
  written_ = false;
}

void Context::Upgrade(std::shared_ptr<websocket::Listener> listener) {
  websocket::HandshakeReply reply = websocket::Handshake({
      .Method = request_.Method,
      .Target = request_.Target,
      .Header = [this](std::string_view name) { return GetHeader(name); },
  });
  // Turns later SetHeader and WriteHead calls into no-ops for the answer. A refused handshake is
  // stored as well: the connection sends its reply and then closes.
  written_ = true;
  upgrade_ =
      std::make_unique<WebSocketUpgrade>(WebSocketUpgrade{reply.Accepted, std::move(reply.Bytes), std::move(listener)});
}

}  // namespace http
