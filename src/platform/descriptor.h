#pragma once

#include <string_view>
#include <utility>

// File descriptors (on Windows the C runtime's, each owning a handle): the one owner of an open descriptor,
// and the one loop that writes all of a text.
namespace platform {

// An open file descriptor, closed when the object goes. Used by one thread at a time.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Reset(); }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // Closes the descriptor now, if open.
  void Reset();

 private:
  int fd_ = -1;
};

// Writes all of bytes to fd, again after an interrupted call; 0 when done, else the failed call's error code
// (errno; on Windows the system's code).
[[nodiscard]] int WriteAll(int fd, std::string_view bytes);

}  // namespace platform
