#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "base/error.h"
#include "store/notify.h"

// The files a compression or a restore writes beside the user's: scratch copies that take their target's
// name at once. Errors carry the operation and the path ("remove /a: No such file or directory"). Safe
// from any thread.
namespace store {

// Deletes the copies that a process killed during a compression left in the folders (see ScratchCopy):
// those last written before startedNs, when this process started, so that no compression under way is
// touched. Each deletion is told to notify; failures are skipped.
void RemoveScratchLeftovers(const std::vector<std::string>& folders, int64_t startedNs, const Notify& notify);

// How a finished file should look: unset parts stay as the file was created.
struct FileLook {
  std::optional<uint32_t> Mode;                        // permission bits
  std::optional<std::pair<uint32_t, uint32_t>> Owner;  // user and group, set where the process may
  std::optional<int64_t> ModTimeNs;
};

// A new file, made next to a target file, that takes the target's name in one atomic rename. So a file
// that is written is, at every moment, either absent or its old content, or its complete new content,
// even when the process is killed. The scratch name starts with a dot and ends with no image extension,
// so a later walk for images never registers one left behind by a killed process. Deleted when the
// object goes unless it was placed. Used by one thread at a time.
class ScratchCopy {
 public:
  enum class Replace { Allowed, Never };

  // Copies source into a new file in the folder of target.
  [[nodiscard]] static std::pair<ScratchCopy, base::Error> Create(platform::File& source, const std::string& target);
  // A new empty file in the folder of target, for a tool to write; created as any new file of the
  // process is (the umask applies).
  [[nodiscard]] static std::pair<ScratchCopy, base::Error> CreateEmpty(const std::string& target);

  ScratchCopy(ScratchCopy&& other) noexcept;
  ScratchCopy& operator=(ScratchCopy&&) = delete;
  ScratchCopy(const ScratchCopy&) = delete;
  ScratchCopy& operator=(const ScratchCopy&) = delete;
  ~ScratchCopy();

  const std::string& Path() const { return path_; }
  const std::string& Target() const { return target_; }

  // Gives the copy its look and makes it durable. Owner and group that the process may not give (it is
  // not root) are left as they are.
  [[nodiscard]] base::Error Finish(const FileLook& look);
  // Renames the copy to the target. With Replace::Never, anything standing at the target (a link
  // included) fails it with "TARGET already exists" and is left alone.
  [[nodiscard]] base::Error Place(Replace how);

 private:
  ScratchCopy(std::string path, std::string target) : path_(std::move(path)), target_(std::move(target)) {}

  std::string path_;  // empty once it was placed or moved from
  std::string target_;
};

}  // namespace store
