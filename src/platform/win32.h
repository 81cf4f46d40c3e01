#pragma once

#include <windows.h>

// Names of the system's that the platform headers use for functions and fields of their own.
#undef CopyFile
#undef ReplaceFile
#undef SearchPath

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

// What the Windows files of the platform layer share: text in UTF-8 inside, UTF-16 at every system call,
// paths made long-path safe, the system's error texts, and an owner for kernel handles.
namespace platform {

// UTF-8 to UTF-16 and back; invalid sequences become U+FFFD.
std::wstring Wide(std::string_view text);
std::string Narrow(std::wstring_view text);

// The path for a system call: a path of 248 characters or more (the limit for folders) becomes an
// absolute "\\?\" path, which passes the 260-character limit; shorter ones are left as they are.
std::wstring SystemPath(std::string_view path);
// A path as the system gave it, without its "\\?\" or "\\?\UNC\" prefix.
std::string UserPath(std::wstring_view path);

// The system's text for an error code, without the final stop and line break.
std::string ErrorText(DWORD code);
// "op path: text", as the POSIX side's errors read.
base::Error SystemPathError(std::string_view op, std::string_view path, DWORD code);
base::Error SystemError(DWORD code);

// A kernel handle, closed when the object goes. Used by one thread at a time.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Reset(); }

  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != nullptr; }
  HANDLE Release() { return std::exchange(handle_, nullptr); }
  void Reset() {
    if (handle_) ::CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// The command line that starts `program` with `args`, each quoted so that the C runtime's parser in the
// started program reads them back as they are.
std::wstring CommandLine(const std::wstring& program, const std::vector<std::string>& args);

// The C runtime's descriptor for a handle, which it then owns (-1 when it could not take it, and the
// handle is closed), and the handle behind a descriptor.
int DescriptorOf(HANDLE handle);
HANDLE HandleOf(int fd);

}  // namespace platform
