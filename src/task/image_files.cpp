#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <random>
#include <utility>

#include "log/log.h"
#include "task/image_files.h"
#include "util/files.h"
#include "util/fs.h"
#include "util/path.h"

namespace task {

namespace {

// Long enough to recognise the image a left-over copy belongs to, short enough for any file name limit.
constexpr std::size_t kMaxNameInScratch = 100;
constexpr std::string_view kScratchMark = ".zorv-";
constexpr std::size_t kScratchSuffix = 6;  // random letters and digits

// "." + a name + ".zorv-" + six letters or digits: what a ScratchCopy is made as.
bool IsScratchName(std::string_view name) {
  if (name.size() < 1 + 1 + kScratchMark.size() + kScratchSuffix || name.front() != '.') return false;
  const std::string_view suffix = name.substr(name.size() - kScratchSuffix);
  const bool random = std::all_of(suffix.begin(), suffix.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
  return random && name.substr(name.size() - kScratchSuffix - kScratchMark.size(), kScratchMark.size()) == kScratchMark;
}

}  // namespace

void RemoveScratchLeftovers(const std::vector<std::string>& folders, int64_t startedNs) {
  for (const std::string& folder : folders) {
    auto [entries, err] = util::fs::ReadDir(folder, [](std::string_view name, util::fs::EntryKind) { return IsScratchName(name); });
    for (const util::fs::DirEntry& entry : entries) {
      if (!entry.statusRead || entry.statusError || entry.status.isDir) continue;
      if ((entry.status.info.mode & S_IFMT) != S_IFREG || entry.status.info.mod_time_ns >= startedNs) continue;
      const std::string path = util::path::Join({folder, entry.name});
      if (::unlink(path.c_str()) == 0) logging::Info("[task] removed %v, left by a compression that never ended", path);
    }
  }
}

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
  return {FileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                    static_cast<int64_t>(st.st_size),
                    static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                    static_cast<uint32_t>(st.st_mode & 07777), static_cast<uint32_t>(st.st_uid),
                    static_cast<uint32_t>(st.st_gid)},
          util::Error()};
}

bool Occupied(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

namespace {

// A new file named "." + the target's name + ".zorv-" + six random letters or digits, in the target's
// folder; the creation itself decides that nobody else has the name.
std::pair<std::string, util::Error> CreateScratch(const std::string& target, mode_t mode) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random(std::random_device{}());
  const std::string stem = util::path::Join({util::path::Dir(target),
                                             "." + util::path::Base(target).substr(0, kMaxNameInScratch)}) +
                           std::string(kScratchMark);
  for (int attempt = 0;; ++attempt) {
    std::string path = stem;
    for (std::size_t i = 0; i < kScratchSuffix; ++i) path += kLetters[random() % (sizeof kLetters - 1)];
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      ::close(fd);
      return {std::move(path), util::Error()};
    }
    if (errno != EEXIST || attempt == 100) return {std::string(), util::PathError("open", path, errno)};
  }
}

}  // namespace

std::pair<ScratchCopy, util::Error> ScratchCopy::Create(util::fs::File& source, const std::string& target) {
  auto [path, err] = CreateScratch(target, 0600);
  ScratchCopy copy(std::move(path), target);
  if (err) return {std::move(copy), err};
  auto [file, openErr] = util::fs::File::Create(copy.path_, 0600);
  if (openErr) return {std::move(copy), openErr};
  return {std::move(copy), file.WriteAllOf(source)};
}

std::pair<ScratchCopy, util::Error> ScratchCopy::CreateEmpty(const std::string& target) {
  auto [path, err] = CreateScratch(target, 0666);
  return {ScratchCopy(std::move(path), target), err};
}

ScratchCopy::ScratchCopy(ScratchCopy&& other) noexcept
    : path_(std::exchange(other.path_, "")), target_(std::move(other.target_)) {}

ScratchCopy::~ScratchCopy() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

util::Error ScratchCopy::Finish(const FileLook& look) {
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return util::PathError("open", path_, errno);
  util::fs::File file = util::fs::File::Adopt(fd, path_);
  // Owner first: changing it clears the set-user and set-group bits that the mode may then give.
  if (look.owner && ::fchown(fd, look.owner->first, look.owner->second) != 0 && errno != EPERM) {
    return util::PathError("chown", path_, errno);
  }
  if (look.mode && ::fchmod(fd, static_cast<mode_t>(*look.mode)) != 0) return util::PathError("chmod", path_, errno);
  if (look.modTimeNs) {
    const timespec times[2] = {{0, UTIME_OMIT}, {*look.modTimeNs / 1000000000, *look.modTimeNs % 1000000000}};
    if (::futimens(fd, times) != 0) return util::PathError("utimes", path_, errno);
  }
  // Durable before it takes the target's name, so a power loss never leaves an empty file there.
  return file.Sync();
}

util::Error ScratchCopy::Place(Replace how) {
  if (how == Replace::Never) {
    util::Error err = util::fs::RenameNoReplace(path_, target_);
    if (err) return Occupied(target_) ? util::Error::New(target_ + " already exists") : err;
  } else if (::rename(path_.c_str(), target_.c_str()) != 0) {
    return util::PathError("rename", path_, errno);
  }
  path_.clear();
  return {};
}

}  // namespace task
