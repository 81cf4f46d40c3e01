#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "util/error.h"

// The file operations the task package needs beyond util's, behind one small platform layer. Errors
// carry the operation and the path ("remove /a: No such file or directory"). Safe from any thread.
namespace task {

util::Error RemoveFile(const std::string& path);
// The size of the file at path (a symbolic link is followed).
std::pair<int64_t, util::Error> FileSize(const std::string& path);

// What tells one version of a file from another: the file itself, its size and its modification time.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modTimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of the file at path (a symbolic link is followed).
std::pair<FileStamp, util::Error> StampOf(const std::string& path);

// A copy of a file, made next to a target file, that can replace the target in one atomic rename. So a
// file that is rewritten is, at every moment, either its old or its complete new content, even when the
// process is killed. The copy's name starts with a dot and ends with no image extension, so a later walk
// for images never registers one left behind by a killed process. Deleted when the object goes unless
// it replaced its target. Used by one thread at a time.
class ScratchCopy {
 public:
  // Copies source into a new file in the folder of target.
  static std::pair<ScratchCopy, util::Error> Create(const std::string& source, const std::string& target);

  ScratchCopy(ScratchCopy&& other) noexcept;
  ScratchCopy& operator=(ScratchCopy&&) = delete;
  ScratchCopy(const ScratchCopy&) = delete;
  ScratchCopy& operator=(const ScratchCopy&) = delete;
  ~ScratchCopy();

  const std::string& path() const { return path_; }

  // Renames the copy over the target. It takes the target's permission bits, or the source's when the
  // target is gone.
  util::Error ReplaceTarget();

 private:
  ScratchCopy(std::string path, std::string source, std::string target)
      : path_(std::move(path)), source_(std::move(source)), target_(std::move(target)) {}

  std::string path_;  // empty once it replaced the target or was moved from
  std::string source_;
  std::string target_;
};

}  // namespace task
