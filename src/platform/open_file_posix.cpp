#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "http/open_file.h"

namespace http {

namespace {

OpenFile::Failure FailureOf(int err) {
  if (err == ENOENT || err == ENOTDIR) return OpenFile::Failure::NotFound;
  if (err == EACCES || err == EPERM) return OpenFile::Failure::Forbidden;
  return OpenFile::Failure::Other;
}

}  // namespace

std::pair<std::shared_ptr<const OpenFile>, OpenFile::Failure> OpenFile::Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {nullptr, FailureOf(errno)};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return {nullptr, FailureOf(err)};
  }
  // Only regular files are served; a folder in an image's place counts as missing.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return {nullptr, Failure::NotFound};
  }
  return {std::shared_ptr<const OpenFile>(new OpenFile(fd, static_cast<uint64_t>(st.st_size), st.st_mtime)),
          Failure::None};
}

OpenFile::~OpenFile() { ::close(fd_); }

std::string OpenFile::ReadHead(std::size_t n) const {
  std::string head(n, '\0');
  const ssize_t got = ::pread(fd_, head.data(), n, 0);
  head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return head;
}

}  // namespace http
