/*
 * Makes scratch copies next to their targets with POSIX calls, and sweeps up those a killed
 * process left behind. A copy is created under a random name, filled, then given its mode, synced
 * and renamed over the target; until that rename succeeds, its destructor deletes it. An empty
 * path_ marks an object that owns no file. The other functions wrap unlink and stat and turn errno
 * into an error with operation and path.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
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
// The pattern in ScratchCopy::Create spells this mark out again; the two must stay equal, or the
// sweep misses the copies.
constexpr std::string_view kScratchMark = ".zorv-";
constexpr std::size_t kScratchSuffix = 6;  // the letters mkostemp puts for "XXXXXX"

// "." + a name + ".zorv-" + six letters or digits: what ScratchCopy::Create makes.
bool IsScratchName(std::string_view name) {
  // The shortest name accepted has 1 + 1 + 6 + 6 = 14 characters, such as ".a.zorv-x1Y2z3". The
  // length check also keeps the substr positions below from wrapping around.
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
      // Without a status neither the type nor the age is known, so the entry stays.
      if (!entry.statusRead || entry.statusError || entry.status.isDir) continue;
      // A file stamped exactly startedNs counts as new and is kept.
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
  // Seconds and nanoseconds become one number: 5 s and 20 ns give 5000000020. The mask 07777 drops
  // the file type and keeps the permission, set-id and sticky bits.
  return {FileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                    static_cast<int64_t>(st.st_size),
                    static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                    static_cast<uint32_t>(st.st_mode & 07777)},
          util::Error()};
}

std::pair<ScratchCopy, util::Error> ScratchCopy::Create(const std::string& source, const std::string& target) {
  // Cut to 100 bytes, the scratch name has at most 1 + 100 + 6 + 6 = 113.
  const std::string name = util::path::Base(target).substr(0, kMaxNameInScratch);
  std::string pattern = util::path::Join({util::path::Dir(target), "." + name + ".zorv-XXXXXX"});
  // mkostemp writes the random letters into pattern itself, so pattern holds the real path only
  // after this call.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return {ScratchCopy("", target), util::PathError("open", pattern, errno)};
  ::close(fd);
  // The object owns the file from here on, so a failed CopyFile still gets it deleted when the
  // object goes.
  ScratchCopy copy(pattern, target);
  if (util::Error err = util::CopyFile(source, copy.path_)) return {std::move(copy), err};
  return {std::move(copy), util::Error()};
}

// The exchange guarantees that the source's path is empty, so its destructor does not delete the
// file that now belongs here.
ScratchCopy::ScratchCopy(ScratchCopy&& other) noexcept
    : path_(std::exchange(other.path_, "")), target_(std::move(other.target_)) {}

ScratchCopy::~ScratchCopy() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

util::Error ScratchCopy::ReplaceTarget(uint32_t modeIfTargetGone) {
  struct stat st;
  // The target's present mode wins: with a target of 0640 and modeIfTargetGone 0600, the copy gets
  // 0640. Without the chmod the image would keep the owner-only mode that mkostemp gives.
  const mode_t mode = ::stat(target_.c_str(), &st) == 0 ? st.st_mode & 07777 : static_cast<mode_t>(modeIfTargetGone);
  if (::chmod(path_.c_str(), mode) != 0) return util::PathError("chmod", path_, errno);
  // Durable before it replaces the image, so a power loss never leaves the image empty.
  auto [copy, openErr] = util::fs::File::Open(path_);
  if (openErr) return openErr;
  if (util::Error err = copy.Sync()) return err;
  if (::rename(path_.c_str(), target_.c_str()) != 0) return util::PathError("rename", path_, errno);
  // Cleared only after the rename; on any earlier return the path stays set and the destructor
  // removes the copy.
  path_.clear();
  return {};
}

}  // namespace task
