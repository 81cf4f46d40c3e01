/*
 * Opens a file and examines it through its descriptor, so type, size and date belong to the very
 * file that is read, even if the path is replaced meanwhile.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/open_file.h"

namespace platform {

namespace {

OpenFile::Failure FailureOf(int err) {
  if (err == ENOENT || err == ENOTDIR) return OpenFile::Failure::NotFound;
  if (err == EACCES || err == EPERM) return OpenFile::Failure::Forbidden;
  return OpenFile::Failure::Other;
}

}  // namespace

std::pair<std::shared_ptr<const OpenFile>, OpenFile::Failure> OpenFile::Open(const std::string& path) {
  platform::Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) return {nullptr, FailureOf(errno)};
  struct stat st {};
  // errno is read before fd's destructor runs, which could overwrite it.
  if (::fstat(fd.Get(), &st) != 0) return {nullptr, FailureOf(errno)};
  // Only regular files are served; a folder in an image's place counts as missing.
  if (!S_ISREG(st.st_mode)) return {nullptr, Failure::NotFound};
  const auto size = static_cast<uint64_t>(st.st_size);
  // make_shared could not reach the private constructor.
  return {std::shared_ptr<const OpenFile>(new OpenFile(std::move(fd), size, st.st_mtime)), Failure::None};
}

std::string OpenFile::ReadHead(std::size_t n) const {
  std::string head(n, '\0');
  const ssize_t got = ::pread(fd_.Get(), head.data(), n, 0);
  // Asking 64 bytes of a 10-byte file gives 10 characters; a failed read gives an empty string.
  head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return head;
}

}  // namespace platform
