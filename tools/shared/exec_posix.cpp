#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "shared/exec.h"

namespace tools {

std::pair<MemoryFile, util::Error> MemoryFile::Create(const std::string& name) {
  // Without close-on-exec: the program that replaces this process opens it by its /dev/fd path.
  const int fd = ::memfd_create(name.c_str(), 0);
  if (fd < 0) return {MemoryFile(-1), util::PathError("memfd_create", name, errno)};
  return {MemoryFile(fd), util::Error()};
}

MemoryFile::MemoryFile(MemoryFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

MemoryFile& MemoryFile::operator=(MemoryFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

MemoryFile::~MemoryFile() {
  // Nothing on a disk that closing could lose.
  if (fd_ >= 0) ::close(fd_);
}

std::string MemoryFile::Path() const { return "/dev/fd/" + std::to_string(fd_); }

util::Error ReplaceProcess(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  return util::PathError("exec", program, errno);
}

}  // namespace tools
