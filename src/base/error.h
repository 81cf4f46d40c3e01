#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace base {

// An error value: one message text, or nothing for success. Copying shares the text, so a fixed error
// made once and handed around can be recognised by identity with Is(). Safe to copy between threads. A
// result that is an Error must be looked at; one ignored on purpose says why where it is dropped.
class [[nodiscard]] Error {
 public:
  Error() = default;
  static Error New(std::string message) { return Error(std::make_shared<const std::string>(std::move(message))); }

  bool Ok() const { return !message_; }
  explicit operator bool() const { return static_cast<bool>(message_); }
  const std::string& Message() const {
    static const std::string kEmpty;
    return message_ ? *message_ : kEmpty;
  }
  // True when both are the very same error value (or both are success).
  bool Is(const Error& other) const { return message_ == other.message_; }

 private:
  explicit Error(std::shared_ptr<const std::string> message) : message_(std::move(message)) {}
  std::shared_ptr<const std::string> message_;
};

// The operating system's error for the last failed call, as its text (strerror of errno).
Error ErrnoError(int errnum);
// The same, prefixed with the operation and the path, as in "open /a/b: No such file or directory".
Error PathError(std::string_view op, std::string_view path, int errnum);

}  // namespace base
