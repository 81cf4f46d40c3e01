#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/descriptor.h"
#include "base/error.h"

// Files and folders, as the file helpers, the tasks and the image tools use them. Errors carry the
// operation and the path, as in "open /a: No such file or directory". Safe from any thread.
namespace platform {

// What the directory walk saw of one file.
struct FileInfo {
  std::string Name;
  int64_t Size = 0;
  int64_t ModTimeNs = 0;
  uint32_t Mode = 0;
};

// Another process holds the lock File::Lock asked for.
extern const base::Error ErrorLockHeld;

// An open file, closed when the object goes. Used by one thread at a time.
class File {
 public:
  File() = default;

  // Opens for reading only.
  [[nodiscard]] static std::pair<File, base::Error> Open(const std::string& path);
  // Opens for reading only a file that must be private to this user (see CheckPrivate); a link at path
  // is refused.
  [[nodiscard]] static std::pair<File, base::Error> OpenPrivate(const std::string& path);
  // Opens for reading only; a link at path is refused.
  [[nodiscard]] static std::pair<File, base::Error> OpenNoLink(const std::string& path);
  // Opens for writing only, creating the file with `mode` when missing and truncating it when present.
  [[nodiscard]] static std::pair<File, base::Error> Create(const std::string& path, unsigned mode);
  // Creates a new file with `mode` for writing; fails when anything, a link included, is at path.
  [[nodiscard]] static std::pair<File, base::Error> CreateNew(const std::string& path, unsigned mode);
  // Opens for appending, creating the file with `mode` when missing; a link at path is refused.
  [[nodiscard]] static std::pair<File, base::Error> OpenForAppend(const std::string& path, unsigned mode);
  // Opens (creating it with `mode`) and locks the file at path for as long as the object lives, against
  // every other process locking it; fails at once with ErrorLockHeld when one holds it. A link at path is
  // refused.
  [[nodiscard]] static std::pair<File, base::Error> Lock(const std::string& path, unsigned mode);

  // Takes over an open descriptor; path names it in errors.
  static File Adopt(int fd, std::string path) { return File(fd, std::move(path)); }

  // Reads at most `size` bytes; 0 bytes means the end of the file.
  [[nodiscard]] std::pair<std::size_t, base::Error> Read(char* buffer, std::size_t size);
  // Reads everything from the current position to the end.
  [[nodiscard]] std::pair<std::string, base::Error> ReadAll();
  // Writes all of `bytes`.
  base::Error Write(std::string_view bytes);
  // Writes everything read from `source` until its end.
  base::Error WriteAllOf(File& source);
  // Makes what was written durable.
  base::Error Sync();
  // The file's size now.
  [[nodiscard]] std::pair<int64_t, base::Error> Size() const;
  // Cuts the file back to `size` bytes.
  base::Error Truncate(int64_t size);
  // Fails unless the file is a regular file of this process's user that nobody else may write: what the
  // cache folder holds is read back as untrusted input.
  [[nodiscard]] base::Error CheckPrivate() const;
  // Gives the file this owner and group; where the process may not (it is not root), leaves them.
  [[nodiscard]] base::Error SetOwnerWherePermitted(uint32_t user, uint32_t group);
  // Sets the permission bits.
  [[nodiscard]] base::Error SetMode(uint32_t mode);
  // Sets the modification time and, when given, the access time, in nanoseconds since 1970.
  [[nodiscard]] base::Error SetTimes(int64_t modTimeNs, std::optional<int64_t> accessTimeNs);

 private:
  File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  platform::Descriptor fd_;
  std::string path_;
};

// A C stream, closed when the object goes: for the image libraries that read through one.
struct StreamCloser {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using Stream = std::unique_ptr<std::FILE, StreamCloser>;
// Opens the file at path for reading as a C stream.
[[nodiscard]] std::pair<Stream, base::Error> OpenStream(const std::string& path);

// Writes the file at path anew: through a new file of a fresh name in the same folder, created with
// `mode` (never through a link), filled by `fill`, synced when `sync` says so, and renamed over path. A
// failure at any step leaves path as it was and no temporary file behind.
base::Error ReplaceFile(const std::string& path, unsigned mode, bool sync,
                        const std::function<base::Error(File&)>& fill);

// Makes the folder's entries (a file created or renamed in it) durable.
base::Error SyncDir(const std::string& path);

// Renames from to to, replacing what is at to.
base::Error Rename(const std::string& from, const std::string& to);
// Renames from to to, failing with "file exists" when anything, a link included, is at to.
base::Error RenameNoReplace(const std::string& from, const std::string& to);

// The real path of path: absolute, every symbolic link resolved, no "." or "..".
[[nodiscard]] std::pair<std::string, base::Error> RealPath(const std::string& path);

// Removes the file at path (a link itself, not what it leads to).
base::Error RemoveFile(const std::string& path);
// The size of the file at path (a symbolic link is followed).
[[nodiscard]] std::pair<int64_t, base::Error> FileSize(const std::string& path);

// What tells one version of a file from another: the file itself, its size, its modification time, its
// permission bits, owner and group; and its access time beside, which a mere reading moves and two
// stamps therefore do not compare.
struct FileStamp {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  int64_t Size = 0;
  int64_t ModTimeNs = 0;
  uint32_t Mode = 0;
  uint32_t Uid = 0;
  uint32_t Gid = 0;
  int64_t AccessTimeNs = 0;
  bool operator==(const FileStamp& other) const {
    return Device == other.Device && Inode == other.Inode && Size == other.Size && ModTimeNs == other.ModTimeNs &&
           Mode == other.Mode && Uid == other.Uid && Gid == other.Gid;
  }
};
// The stamp of the file at path (a symbolic link is followed).
[[nodiscard]] std::pair<FileStamp, base::Error> StampOf(const std::string& path);
// True when anything, a dangling link included, stands at path.
bool Occupied(const std::string& path);

// Who owns what stands at path and who else may reach it, for checking a folder before keeping private
// files in it.
struct Ownership {
  bool IsDir = false;
  bool IsLink = false;           // only seen when links are not followed
  int64_t Owner = 0;             // the owner's user id
  bool OwnedByProcess = false;   // by this process's effective user
  bool OwnedBySystem = false;    // by the administrator
  bool Sticky = false;           // only owners may remove what lies in it
  bool OthersMayWrite = false;   // group or others may write
  bool OthersMayAccess = false;  // group or others have any permission
};
// The ownership of path, of the link itself unless followLink.
[[nodiscard]] std::pair<Ownership, base::Error> OwnershipOf(const std::string& path, bool followLink);
// Creates the folder path with `mode`; anything already there is fine (check it afterwards).
base::Error MakeFolder(const std::string& path, unsigned mode);
// Creates the folder path with `mode`; fails when anything, a link included, stands at path.
base::Error CreateNewFolder(const std::string& path, unsigned mode);
// Removes the folder at path and everything in it. A link met inside is removed itself, never followed;
// a link at path itself is refused.
base::Error RemoveTree(const std::string& path);
// Sets the permission bits of what path leads to.
base::Error SetMode(const std::string& path, unsigned mode);
// "op path: Not a directory", for a path that leads to something other than a folder.
base::Error NotAFolder(std::string_view op, const std::string& path);

// The roots of the drives on Windows ("C:\\", "D:\\"...), in order; none on POSIX, whose one root is "/".
std::vector<std::string> Drives();

// True only when a status query of path answers that it does not exist.
bool NotExist(const std::string& path);
// Creates path and every missing parent with `mode`; an existing folder is fine.
base::Error MkdirAll(const std::string& path, unsigned mode);

[[nodiscard]] std::pair<std::string, base::Error> ReadFile(const std::string& path);
// Writes bytes to path, creating it with `mode` or truncating it.
base::Error WriteFile(const std::string& path, std::string_view bytes, unsigned mode);

// The status of a path itself; a symbolic link is described, not followed.
struct Status {
  FileInfo Info;
  bool IsDir = false;
  bool IsRegular = false;  // neither a folder nor a link nor a device
};

// One entry of a folder listing; `kind` comes from the listing itself when the file system tells it.
enum class EntryKind { Directory, Other, Unknown };
struct DirEntry {
  std::string Name;
  EntryKind Kind = EntryKind::Unknown;
  bool StatusRead = false;  // whether Status and StatusError below were filled in
  platform::Status Status;
  base::Error StatusError;
};
// Decides from a listed entry's name and kind whether its status is wanted.
using WantStatus = bool (*)(std::string_view name, EntryKind kind);

// The entries of the folder at path, without "." and "..", in no particular order. The status of each
// entry that `wantStatus` picks is read through the open folder, which is much cheaper than by path.
[[nodiscard]] std::pair<std::vector<DirEntry>, base::Error> ReadDir(const std::string& path, WantStatus wantStatus);

[[nodiscard]] std::pair<Status, base::Error> Lstat(const std::string& path);

// True when both paths exist and lead to the very same file or folder, however they are spelt (relative
// paths, symbolic links, doubled separators).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace platform
