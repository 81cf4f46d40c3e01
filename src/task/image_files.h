#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "util/error.h"

// The file operations the task package needs beyond util's, behind one small platform layer. Errors
// carry the operation and the path ("remove /a: No such file or directory"). Safe from any thread.
namespace task {

util::Error RemoveFile(const std::string& path);
// The size of the file at path (a symbolic link is followed).
[[nodiscard]] std::pair<int64_t, util::Error> FileSize(const std::string& path);

// What tells one version of a file from another: the file itself, its size, its modification time and
// its permission bits.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modTimeNs = 0;
  uint32_t mode = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of the file at path (a symbolic link is followed).
[[nodiscard]] std::pair<FileStamp, util::Error> StampOf(const std::string& path);

// Deletes the copies that a process killed during a compression left in the folders (see ScratchCopy):
// those last written before startedNs, when this process started, so that no compression under way is
// touched. Each deletion is logged; failures are skipped.
void RemoveScratchLeftovers(const std::vector<std::string>& folders, int64_t startedNs);

// A copy of a file, made next to a target file, that can replace the target in one atomic rename. So a
// file that is rewritten is, at every moment, either its old or its complete new content, even when the
// process is killed. The copy's name starts with a dot and ends with no image extension, so a later walk
// for images never registers one left behind by a killed process. Deleted when the object goes unless
// it replaced its target. Used by one thread at a time.
class ScratchCopy {
 public:
  // Copies source into a new file in the folder of target.
  [[nodiscard]] static std::pair<ScratchCopy, util::Error> Create(const std::string& source, const std::string& target);

  ScratchCopy(ScratchCopy&& other) noexcept;
  ScratchCopy& operator=(ScratchCopy&&) = delete;
  ScratchCopy(const ScratchCopy&) = delete;
  ScratchCopy& operator=(const ScratchCopy&) = delete;
  ~ScratchCopy();

  const std::string& path() const { return path_; }

  // Makes the copy durable and renames it over the target. It takes the target's permission bits, or
  // `modeIfTargetGone` when there is no target.
  util::Error ReplaceTarget(uint32_t modeIfTargetGone);

 private:
  ScratchCopy(std::string path, std::string target) : path_(std::move(path)), target_(std::move(target)) {}

  std::string path_;  // empty once it replaced the target or was moved from
  std::string target_;
};

}  // namespace task
