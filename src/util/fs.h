#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/error.h"
#include "util/files.h"

// The platform's file-system calls that the file helpers and the image tools need. Errors carry the
// operation and the path, as in "open /a: No such file or directory". Safe from any thread.
namespace util::fs {

// An open file, closed when the object goes. Used by one thread at a time.
class File {
 public:
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Opens for reading only.
  [[nodiscard]] static std::pair<File, Error> Open(const std::string& path);
  // Opens for writing only, creating the file with `mode` when missing and truncating it when present.
  [[nodiscard]] static std::pair<File, Error> Create(const std::string& path, unsigned mode);
  // Creates a new file with `mode` for writing; fails when anything, a link included, is at path.
  [[nodiscard]] static std::pair<File, Error> CreateNew(const std::string& path, unsigned mode);
  // Opens for appending, creating the file with `mode` when missing; a link at path is refused.
  [[nodiscard]] static std::pair<File, Error> OpenForAppend(const std::string& path, unsigned mode);
  // Opens (creating it with `mode`) and locks the file at path for as long as the object lives, against
  // every other process locking it; fails at once when one holds it. A link at path is refused.
  [[nodiscard]] static std::pair<File, Error> Lock(const std::string& path, unsigned mode);

  // Reads at most `size` bytes; 0 bytes means the end of the file.
  [[nodiscard]] std::pair<std::size_t, Error> Read(char* buffer, std::size_t size);
  // Writes all of `bytes`.
  Error Write(std::string_view bytes);
  // Writes everything read from `source` until its end.
  Error WriteAllOf(File& source);
  // Makes what was written durable.
  Error Sync();

 private:
  File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  void Close();

  int fd_ = -1;
  std::string path_;
};

// Writes the file at path anew: through a new file of a fresh name in the same folder, created with
// `mode` (never through a link), filled by `fill`, synced when `sync` says so, and renamed over path. A
// failure at any step leaves path as it was and no temporary file behind.
Error ReplaceFile(const std::string& path, unsigned mode, bool sync, const std::function<Error(File&)>& fill);

// True only when a status query of path answers that it does not exist.
bool NotExist(const std::string& path);
// Creates path and every missing parent with `mode`; an existing folder is fine.
Error MkdirAll(const std::string& path, unsigned mode);

[[nodiscard]] std::pair<std::string, Error> ReadFile(const std::string& path);
// Writes bytes to path, creating it with `mode` or truncating it.
Error WriteFile(const std::string& path, std::string_view bytes, unsigned mode);

// The status of a path itself; a symbolic link is described, not followed.
struct Status {
  FileInfo info;
  bool isDir = false;
};

// One entry of a folder listing; `kind` comes from the listing itself when the file system tells it.
enum class EntryKind { Directory, Other, Unknown };
struct DirEntry {
  std::string name;
  EntryKind kind = EntryKind::Unknown;
  bool statusRead = false;  // whether status and statusError below were filled in
  Status status;
  Error statusError;
};
// Decides from a listed entry's name and kind whether its status is wanted.
using WantStatus = bool (*)(std::string_view name, EntryKind kind);

// The entries of the folder at path, without "." and "..", in no particular order. The status of each
// entry that `wantStatus` picks is read through the open folder, which is much cheaper than by path.
[[nodiscard]] std::pair<std::vector<DirEntry>, Error> ReadDir(const std::string& path, WantStatus wantStatus);

[[nodiscard]] std::pair<Status, Error> Lstat(const std::string& path);

// True when both paths exist and lead to the very same file or folder, however they are spelt (relative
// paths, symbolic links, doubled separators).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace util::fs
