#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <utility>

// A file opened for a file answer. The platform half lives in open_file_<platform>.cpp.
namespace http {

class OpenFile {
 public:
  enum class Failure { None, NotFound, Forbidden, Other };

  // Opens path for reading; NotFound also for a path that is not a regular file.
  [[nodiscard]] static std::pair<std::shared_ptr<const OpenFile>, Failure> Open(const std::string& path);

  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  uint64_t size() const { return size_; }
  std::time_t modified() const { return modified_; }  // whole seconds
  int descriptor() const { return fd_; }
  // Up to n bytes from the start of the file.
  std::string ReadHead(std::size_t n) const;

 private:
  OpenFile(int fd, uint64_t size, std::time_t modified) : fd_(fd), size_(size), modified_(modified) {}
  int fd_;
  uint64_t size_;
  std::time_t modified_;
};

// What OpenFile::Open gives: the file, or why there is none.
using OpenedFile = std::pair<std::shared_ptr<const OpenFile>, OpenFile::Failure>;

}  // namespace http
