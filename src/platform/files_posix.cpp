/*
 * Wraps POSIX file and folder calls, turning a failed call into a base::Error, mostly one built
 * from an operation name, the path and errno. The File openers pick the open flags and hand the
 * new descriptor to a File, whose methods then work through that descriptor, so they keep acting
 * on the same file if its name is later moved. The free functions work by path, and they differ in
 * whether a link at the end of the path is followed. Folder removal and listing look entries up
 * relative to an open folder, and the stat helpers turn the system's struct into the program's own
 * types. The functions share no changing state, but several depend on errno being read before
 * another call can overwrite it.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/files.h"
#include "base/path.h"

namespace platform {

// Returned by File::Lock for contention alone, which keeps a busy lock distinct from a failure of
// the lock call itself.
const base::Error ErrorLockHeld = base::Error::New("locked by another process");

std::pair<File, base::Error> File::Open(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {File(), base::PathError("open", path, errno)};
  return {File(fd, path), base::Error()};
}

// Checks the file after opening it, through the descriptor, so the file that passed is the one
// later read even if the name is given to another file in between. A link as the last part of the
// path makes the open fail.
std::pair<File, base::Error> File::OpenPrivate(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {File(), base::PathError("open", path, errno)};
  File file(fd, path);
  if (base::Error err = file.CheckPrivate()) return {File(), err};
  return {std::move(file), base::Error()};
}

std::pair<File, base::Error> File::OpenNoLink(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {File(), base::PathError("open", path, errno)};
  return {File(fd, path), base::Error()};
}

// An existing file is emptied at once and keeps its permissions; mode, less the process's umask,
// applies only when the file is made here. A link at path is followed.
std::pair<File, base::Error> File::Create(const std::string& path, unsigned mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return {File(), base::PathError("open", path, errno)};
  return {File(fd, path), base::Error()};
}

// O_EXCL makes the existence check and the creation one step: of two callers racing for a name one
// succeeds and the other gets EEXIST. A link holding the name counts as taken, even if it leads
// nowhere.
std::pair<File, base::Error> File::CreateNew(const std::string& path, unsigned mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return {File(), base::PathError("open", path, errno)};
  return {File(fd, path), base::Error()};
}

std::pair<File, base::Error> File::OpenForAppend(const std::string& path, unsigned mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return {File(), base::PathError("open", path, errno)};
  return {File(fd, path), base::Error()};
}

std::pair<File, base::Error> File::Lock(const std::string& path, unsigned mode) {
  // There is no O_TRUNC here, so what a current holder wrote in the lock file survives an attempt
  // that fails.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return {File(), base::PathError("open", path, errno)};
  File file(fd, path);
  // LOCK_NB makes a held lock fail at once instead of waiting. The lock belongs to the open file,
  // so it lasts as long as the descriptor stays open, and the returned File has to be kept for as
  // long as the lock is needed.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    return {File(), errno == EWOULDBLOCK ? ErrorLockHeld : base::PathError("lock", path, errno)};
  }
  return {std::move(file), base::Error()};
}

// One successful read, which may give fewer bytes than asked for; a count of 0 for a nonzero size
// means the end of the file. A read interrupted by a signal before any data arrived is repeated.
std::pair<std::size_t, base::Error> File::Read(char* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd_.Get(), buffer, size);
    if (n >= 0) return {static_cast<std::size_t>(n), base::Error()};
    if (errno != EINTR) return {0, base::PathError("read", path_, errno)};
  }
}

base::Error File::Write(std::string_view bytes) {
  // WriteAll hands back the error number itself, 0 for success, so errno is not consulted here.
  if (const int err = platform::WriteAll(fd_.Get(), bytes)) return base::PathError("write", path_, err);
  return base::Error();
}

// Owner first, by the callers' order: changing it clears the set-user and set-group bits a mode may give.
base::Error File::SetOwnerWherePermitted(uint32_t user, uint32_t group) {
  // EPERM passes as success: a process without the privilege to give files away leaves the owner
  // and group as they are, and the caller is not told.
  if (::fchown(fd_.Get(), user, group) != 0 && errno != EPERM) return base::PathError("chown", path_, errno);
  return base::Error();
}

base::Error File::SetMode(uint32_t mode) {
  if (::fchmod(fd_.Get(), static_cast<mode_t>(mode)) != 0) return base::PathError("chmod", path_, errno);
  return base::Error();
}

base::Error File::SetTimes(int64_t modTimeNs, std::optional<int64_t> accessTimeNs) {
  // Splits nanoseconds into whole seconds and the rest: 1500000000 becomes 1 second and 500000000
  // nanoseconds. Without an access time, UTIME_OMIT tells futimens to leave the stored one alone.
  const timespec access =
      accessTimeNs ? timespec{*accessTimeNs / 1000000000, *accessTimeNs % 1000000000} : timespec{0, UTIME_OMIT};
  const timespec times[2] = {access, {modTimeNs / 1000000000, modTimeNs % 1000000000}};
  if (::futimens(fd_.Get(), times) != 0) return base::PathError("utimes", path_, errno);
  return base::Error();
}

base::Error File::Sync() {
  if (::fsync(fd_.Get()) != 0) return base::PathError("sync", path_, errno);
  return base::Error();
}

std::pair<int64_t, base::Error> File::Size() const {
  struct stat st;
  if (::fstat(fd_.Get(), &st) != 0) return {0, base::PathError("stat", path_, errno)};
  return {static_cast<int64_t>(st.st_size), base::Error()};
}

base::Error File::Truncate(int64_t size) {
  if (::ftruncate(fd_.Get(), static_cast<off_t>(size)) != 0) return base::PathError("truncate", path_, errno);
  return base::Error();
}

// Only regular files of the effective user pass, and only if neither group nor others may write.
// Mode 0644 passes (0644 & 022 is 0), while 0664 fails (it leaves 020). Reading by others is
// allowed.
base::Error File::CheckPrivate() const {
  struct stat st;
  if (::fstat(fd_.Get(), &st) != 0) return base::PathError("stat", path_, errno);
  if (!S_ISREG(st.st_mode)) return base::Error::New(path_ + " is not a regular file");
  if (st.st_uid != ::geteuid()) return base::Error::New(path_ + " belongs to another user");
  if ((st.st_mode & 022) != 0) return base::Error::New(path_ + " can be written by other users");
  return base::Error();
}

// A new or renamed entry is part of its folder's data, so syncing the file alone need not make its
// name last through a crash; this syncs the folder.
base::Error SyncDir(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return base::PathError("open", path, errno);
  File dir = File::Adopt(fd, path);
  return dir.Sync();
}

std::pair<Stream, base::Error> OpenStream(const std::string& path) {
  Stream stream(std::fopen(path.c_str(), "rb"));
  if (!stream) return {nullptr, base::PathError("open", path, errno)};
  return {std::move(stream), base::Error()};
}

// An existing file at `to` is replaced in one step, so other programs see either the old file or
// the new one there. Both names must be on the same file system, else the call fails with EXDEV.
base::Error Rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return base::PathError("rename", from, errno);
  return base::Error();
}

base::Error RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return base::PathError("remove", path, errno);
  return base::Error();
}

std::pair<int64_t, base::Error> FileSize(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {0, base::PathError("stat", path, errno)};
  return {static_cast<int64_t>(st.st_size), base::Error()};
}

std::pair<FileStamp, base::Error> StampOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {FileStamp(), base::PathError("stat", path, errno)};
  // The mode keeps the permission, set-id and sticky bits and drops the file type: 0100644 is
  // stored as 0644. Each time is joined into one count of nanoseconds.
  return {
      FileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
                static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                static_cast<uint32_t>(st.st_mode & 07777), static_cast<uint32_t>(st.st_uid),
                static_cast<uint32_t>(st.st_gid),
                static_cast<int64_t>(st.st_atim.tv_sec) * 1000000000 + st.st_atim.tv_nsec},
      base::Error()};
}

// With followLink the answer is about the link's target, so IsLink can be true only without it.
std::pair<Ownership, base::Error> OwnershipOf(const std::string& path, bool followLink) {
  struct stat st;
  if ((followLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
    return {Ownership(), base::PathError(followLink ? "stat" : "lstat", path, errno)};
  }
  Ownership o;
  o.IsDir = S_ISDIR(st.st_mode);
  o.IsLink = S_ISLNK(st.st_mode);
  o.Owner = static_cast<int64_t>(st.st_uid);
  o.OwnedByProcess = st.st_uid == ::geteuid();
  o.OwnedBySystem = st.st_uid == 0;
  o.Sticky = (st.st_mode & S_ISVTX) != 0;
  // The two masks cover group and others together. For mode 0750, 022 leaves 0 and 077 leaves 050:
  // others may reach it but not write to it.
  o.OthersMayWrite = (st.st_mode & 022) != 0;
  o.OthersMayAccess = (st.st_mode & 077) != 0;
  return {o, base::Error()};
}

// A name already taken counts as success; what holds it is not looked at, and its mode stays
// unchanged.
base::Error MakeFolder(const std::string& path, unsigned mode) {
  if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
    return base::PathError("mkdir", path, errno);
  return base::Error();
}

// Unlike MakeFolder, a taken name is an error here, so success means that this call made the
// folder.
base::Error CreateNewFolder(const std::string& path, unsigned mode) {
  if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0) return base::PathError("mkdir", path, errno);
  return base::Error();
}

namespace {

// Removes what the open folder holds, by name through it, so a folder renamed meanwhile is never left
// for another; each entry is looked at without following it.
base::Error EmptyFolder(int folder, const std::string& path) {
  // closedir also closes the descriptor the listing was made from. The duplicate takes that role,
  // so `folder` stays open for the calls below and remains the caller's to close.
  DIR* listing = ::fdopendir(::dup(folder));
  if (!listing) return base::PathError("open", path, errno);
  // Names are gathered before anything is removed, because deleting entries while reading a folder
  // can affect what readdir still returns. It also means the listing is closed before the
  // recursion starts.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(listing);
  for (const std::string& name : names) {
    const std::string inner = path + "/" + name;
    struct stat st;
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return base::PathError("stat", inner, errno);
    if (S_ISDIR(st.st_mode)) {
      // O_NOFOLLOW and O_DIRECTORY make this fail if the entry was swapped for a link or a file
      // after the check above, so the recursion cannot be led out of the tree.
      const int sub = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) return base::PathError("open", inner, errno);
      const Descriptor owned(sub);
      if (base::Error err = EmptyFolder(sub, inner)) return err;
    }
    // unlinkat removes a folder only with AT_REMOVEDIR, and only once it is empty, hence after the
    // recursion. The first failure ends the whole removal, and what was already deleted stays
    // deleted.
    if (::unlinkat(folder, name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0) {
      return base::PathError("remove", inner, errno);
    }
  }
  return base::Error();
}

}  // namespace

// A link or a plain file at path is refused by the open flags. The inner block closes the folder's
// descriptor before the emptied folder itself is removed by name.
base::Error RemoveTree(const std::string& path) {
  const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return base::PathError("open", path, errno);
  {
    const Descriptor owned(folder);
    if (base::Error err = EmptyFolder(folder, path)) return err;
  }
  if (::rmdir(path.c_str()) != 0) return base::PathError("remove", path, errno);
  return base::Error();
}

base::Error SetMode(const std::string& path, unsigned mode) {
  if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) return base::PathError("chmod", path, errno);
  return base::Error();
}

base::Error NotAFolder(std::string_view op, const std::string& path) { return base::PathError(op, path, ENOTDIR); }

// Errors other than ENOENT count as occupied, so a name that could not be examined is not reported
// as free. A link that leads nowhere is occupied here, though NotExist, which follows links, says
// true for it.
bool Occupied(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

base::Error RenameNoReplace(const std::string& from, const std::string& to) {
  // The flag makes the kernel refuse a taken name within the rename itself, leaving no gap between
  // a check and the move. Only EINVAL and ENOSYS, which can mean the flag or call is not
  // supported, lead on to the hard link; EEXIST, for one, is returned as it is.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return base::Error();
  if (errno != EINVAL && errno != ENOSYS) return base::PathError("rename", to, errno);
  // A file system without the flag: a hard link fails just as well when the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return base::PathError("rename", to, errno);
  ::unlink(from.c_str());
  return base::Error();
}

std::pair<std::string, base::Error> RealPath(const std::string& path) {
  // Given a null buffer, realpath allocates the result with malloc, so it has to be released with
  // free. The path must exist, or the call fails.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return {std::string(), base::PathError("realpath", path, errno)};
  return {std::string(real.get()), base::Error()};
}

bool NotExist(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// Climbs until it meets something that exists, then creates folders on the way back down. With
// only /a present, /a/b/c first recurses to /a/b, which finds /a and is made, and then /a/b/c is
// made. The climb ends where DirName returns the path itself or ".".
base::Error MkdirAll(const std::string& path, unsigned mode) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    return S_ISDIR(st.st_mode) ? base::Error() : base::PathError("mkdir", path, ENOTDIR);
  }
  const std::string parent = base::DirName(path);
  if (parent != path && parent != ".") {
    if (base::Error err = MkdirAll(parent, mode)) return err;
  }
  if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0) {
    // Saved because the lstat below may overwrite errno, and the error returned should tell why
    // mkdir failed.
    const int mkdirErrno = errno;
    // Another caller may have made it in the meantime.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return base::Error();
    return base::PathError("mkdir", path, mkdirErrno);
  }
  return base::Error();
}

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// Some file systems give no type in the listing, so Unknown has to be kept apart from Other. Links
// are not followed and come out as Other, even when they lead to a folder.
EntryKind KindOf(unsigned char type) {
  switch (type) {
    case DT_DIR: return EntryKind::Directory;
    case DT_UNKNOWN: return EntryKind::Unknown;
    default: return EntryKind::Other;
  }
}

// Mode keeps the file type bits here, unlike the one in StampOf.
Status StatusOf(const struct stat& st, std::string name) {
  Status status;
  status.Info.Name = std::move(name);
  status.Info.Size = static_cast<int64_t>(st.st_size);
  status.Info.ModTimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  status.Info.Mode = static_cast<uint32_t>(st.st_mode);
  status.IsDir = S_ISDIR(st.st_mode);
  status.IsRegular = S_ISREG(st.st_mode);
  return status;
}

}  // namespace

// Entries come in the order the system gives them, unsorted. wantStatus is asked about each one by
// name and kind, and declining saves a system call for that entry.
std::pair<std::vector<DirEntry>, base::Error> ReadDir(const std::string& path, WantStatus wantStatus) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
  if (!dir) return {{}, base::PathError("open", path, errno)};
  std::vector<DirEntry> entries;
  for (;;) {
    // readdir returns null both at the end and on failure, and only errno tells them apart, so it
    // must be cleared before each call. On failure the entries read so far are returned along with
    // the error.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (!entry) {
      if (errno != 0) return {std::move(entries), base::PathError("readdirent", path, errno)};
      return {std::move(entries), base::Error()};
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    DirEntry& listed = entries.emplace_back();
    listed.Name = name;
    listed.Kind = KindOf(entry->d_type);
    if (!wantStatus(listed.Name, listed.Kind)) continue;
    listed.StatusRead = true;
    struct stat st;
    // A failure here, such as an entry deleted since it was listed, is stored with that entry and
    // the listing goes on.
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      listed.StatusError = base::PathError("lstat", base::JoinPath({path, name}), errno);
    } else {
      listed.Status = StatusOf(st, listed.Name);
    }
  }
}

std::pair<Status, base::Error> Lstat(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return {Status(), base::PathError("lstat", path, errno)};
  return {StatusOf(st, base::BaseName(path)), base::Error()};
}

// Inode numbers are unique only within one device, so both must match. Links are followed, and if
// either path cannot be examined the answer is false.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// POSIX systems have a single root and no drive letters, so the list is empty.
std::vector<std::string> Drives() { return {}; }

}  // namespace platform
