#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/error.h"
#include "platform/files.h"
#include "store/scratch_record.h"

// The files a compression or a restore writes beside the user's: scratch copies that take their target's
// name at once. Errors carry the operation and the path ("remove /a: No such file or directory"). Safe
// from any thread.
namespace store {

// How a finished file should look: unset parts stay as the file was created.
struct FileLook {
  std::optional<uint32_t> Mode;                        // permission bits
  std::optional<std::pair<uint32_t, uint32_t>> Owner;  // user and group, set where the process may
  std::optional<int64_t> ModTimeNs;
  std::optional<int64_t> AccessTimeNs;  // only with ModTimeNs
};

// A new file that takes its target's name in one atomic rename, so a file that is written is, at every
// moment, either absent or its old content, or its complete new content, even when the process is
// killed. It lies in a scratch folder of its own beside the target (".zorv-" and six random letters),
// recorded before it is made (ScratchRecord); whatever else lands in the folder (a tool's own temporary
// files) is as much zorv's own, and the whole folder goes once the copy was placed, or when the object
// goes without. Used by one thread at a time.
class ScratchCopy {
 public:
  enum class Replace { Allowed, Never };

  // Copies source into a new file for target.
  [[nodiscard]] static std::pair<ScratchCopy, base::Error> Create(ScratchRecord& record, platform::File& source,
                                                                  const std::string& target);
  // A new empty file for target, for a tool to write; created as any new file of the process is (the
  // umask applies).
  [[nodiscard]] static std::pair<ScratchCopy, base::Error> CreateEmpty(ScratchRecord& record,
                                                                       const std::string& target);

  ScratchCopy(ScratchCopy&& other) noexcept;
  ScratchCopy& operator=(ScratchCopy&&) = delete;
  ScratchCopy(const ScratchCopy&) = delete;
  ScratchCopy& operator=(const ScratchCopy&) = delete;
  ~ScratchCopy();

  // The file, with the target's own name inside the scratch folder.
  const std::string& Path() const { return path_; }
  const std::string& Target() const { return target_; }

  // Gives the copy its look and makes it durable. Owner and group that the process may not give (it is
  // not root) are left as they are.
  [[nodiscard]] base::Error Finish(const FileLook& look);
  // Renames the copy to the target, then removes the scratch folder. With Replace::Never, anything
  // standing at the target (a link included) fails it with "TARGET already exists" and is left alone.
  [[nodiscard]] base::Error Place(Replace how);

 private:
  ScratchCopy(ScratchRecord& record, std::string target) : record_(&record), target_(std::move(target)) {}
  [[nodiscard]] base::Error MakeFolder();
  void RemoveFolder();

  ScratchRecord* record_;
  std::string target_;
  std::string folder_;  // empty once removed or moved from
  std::string path_;
};

}  // namespace store
