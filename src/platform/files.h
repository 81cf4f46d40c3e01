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

// Another process holds the lock File::Lock asked for.
extern const Error ErrorLockHeld;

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
  // Opens for reading only a file that must be private to this user (see CheckPrivate); a link at path
  // is refused.
  [[nodiscard]] static std::pair<File, Error> OpenPrivate(const std::string& path);
  // Opens for writing only, creating the file with `mode` when missing and truncating it when present.
  [[nodiscard]] static std::pair<File, Error> Create(const std::string& path, unsigned mode);
  // Creates a new file with `mode` for writing; fails when anything, a link included, is at path.
  [[nodiscard]] static std::pair<File, Error> CreateNew(const std::string& path, unsigned mode);
  // Opens for appending, creating the file with `mode` when missing; a link at path is refused.
  [[nodiscard]] static std::pair<File, Error> OpenForAppend(const std::string& path, unsigned mode);
  // Opens (creating it with `mode`) and locks the file at path for as long as the object lives, against
  // every other process locking it; fails at once with ErrorLockHeld when one holds it. A link at path is
  // refused.
  [[nodiscard]] static std::pair<File, Error> Lock(const std::string& path, unsigned mode);

  // Takes over an open descriptor; path names it in errors.
  static File Adopt(int fd, std::string path) { return File(fd, std::move(path)); }

  // Reads at most `size` bytes; 0 bytes means the end of the file.
  [[nodiscard]] std::pair<std::size_t, Error> Read(char* buffer, std::size_t size);
  // Reads everything from the current position to the end.
  [[nodiscard]] std::pair<std::string, Error> ReadAll();
  // Writes all of `bytes`.
  Error Write(std::string_view bytes);
  // Writes everything read from `source` until its end.
  Error WriteAllOf(File& source);
  // Makes what was written durable.
  Error Sync();
  // The file's size now.
  [[nodiscard]] std::pair<int64_t, Error> Size() const;
  // Cuts the file back to `size` bytes.
  Error Truncate(int64_t size);
  // Fails unless the file is a regular file of this process's user that nobody else may write: what the
  // cache folder holds is read back as untrusted input.
  [[nodiscard]] Error CheckPrivate() const;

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

// Makes the folder's entries (a file created or renamed in it) durable.
Error SyncDir(const std::string& path);

// Renames from to to, failing with "file exists" when anything, a link included, is at to.
Error RenameNoReplace(const std::string& from, const std::string& to);

// The real path of path: absolute, every symbolic link resolved, no "." or "..".
[[nodiscard]] std::pair<std::string, Error> RealPath(const std::string& path);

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
  bool isRegular = false;  // neither a folder nor a link nor a device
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
