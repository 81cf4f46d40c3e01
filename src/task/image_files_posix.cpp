#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "task/image_files.h"
#include "util/files.h"
#include "util/path.h"

namespace task {

namespace {

// Long enough to recognise the image a left-over copy belongs to, short enough for any file name limit.
constexpr std::size_t kMaxNameInScratch = 100;

}  // namespace

util::Error RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return util::PathError("remove", path, errno);
  return {};
}

std::pair<int64_t, util::Error> FileSize(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {0, util::PathError("stat", path, errno)};
  return {static_cast<int64_t>(st.st_size), {}};
}

std::pair<FileStamp, util::Error> StampOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {FileStamp(), util::PathError("stat", path, errno)};
  return {FileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
                    static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec},
          util::Error()};
}

std::pair<ScratchCopy, util::Error> ScratchCopy::Create(const std::string& source, const std::string& target) {
  const std::string name = util::path::Base(target).substr(0, kMaxNameInScratch);
  std::string pattern = util::path::Join({util::path::Dir(target), "." + name + ".zorv-XXXXXX"});
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return {ScratchCopy("", source, target), util::PathError("open", pattern, errno)};
  ::close(fd);
  ScratchCopy copy(pattern, source, target);
  if (util::Error err = util::CopyFile(source, copy.path_)) return {std::move(copy), err};
  return {std::move(copy), util::Error()};
}

ScratchCopy::ScratchCopy(ScratchCopy&& other) noexcept
    : path_(std::exchange(other.path_, "")), source_(std::move(other.source_)), target_(std::move(other.target_)) {}

ScratchCopy::~ScratchCopy() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

util::Error ScratchCopy::ReplaceTarget() {
  struct stat st;
  const bool known = ::stat(target_.c_str(), &st) == 0 || ::stat(source_.c_str(), &st) == 0;
  if (known && ::chmod(path_.c_str(), st.st_mode & 07777) != 0) return util::PathError("chmod", path_, errno);
  if (::rename(path_.c_str(), target_.c_str()) != 0) return util::PathError("rename", path_, errno);
  path_.clear();
  return {};
}

}  // namespace task
