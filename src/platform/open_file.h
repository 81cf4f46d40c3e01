#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <utility>

#include "platform/descriptor.h"

// A file opened for a file answer: its size, its date and its first bytes. Safe from any thread.
namespace platform {

class OpenFile {
 public:
  enum class Failure { None, NotFound, Forbidden, Other };

  // Opens path for reading; NotFound also for a path that is not a regular file.
  [[nodiscard]] static std::pair<std::shared_ptr<const OpenFile>, Failure> Open(const std::string& path);

  uint64_t Size() const { return size_; }
  std::time_t Modified() const { return modified_; }  // whole seconds
  int Descriptor() const { return fd_.Get(); }
  // Up to n bytes from the start of the file.
  std::string ReadHead(std::size_t n) const;

 private:
  OpenFile(platform::Descriptor fd, uint64_t size, std::time_t modified)
      : fd_(std::move(fd)), size_(size), modified_(modified) {}
  platform::Descriptor fd_;
  uint64_t size_;
  std::time_t modified_;
};

// What OpenFile::Open gives: the file, or why there is none.
using OpenedFile = std::pair<std::shared_ptr<const OpenFile>, OpenFile::Failure>;

}  // namespace platform
