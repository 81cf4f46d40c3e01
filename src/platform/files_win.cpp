// Files and folders through the system's wide calls. A file is a C runtime descriptor owning its handle,
// opened to share reading, writing and deleting with other programs, as files are on Linux; a program
// that holds an image without sharing makes the call fail with the system's text for a sharing violation.
// Permission bits have no equal here: what is private gets a protected access list for this user alone,
// and a file's mode is its read-only attribute.
#include <aclapi.h>
#include <errno.h>
#include <sddl.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/files.h"
#include "platform/win32.h"
#include "base/path.h"

namespace platform {

const base::Error ErrorLockHeld = base::Error::New("locked by another process");

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// What lets others change a file or folder: its data, its entries, its access list, its owner, itself.
constexpr ACCESS_MASK kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | FILE_WRITE_EA |
                                     WRITE_DAC | WRITE_OWNER | DELETE | GENERIC_WRITE | GENERIC_ALL;
// Mode bits as the C runtime's stat gives them.
constexpr uint32_t kFolderType = 0040000;
constexpr uint32_t kFileType = 0100000;

bool NotFound(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME ||
         code == ERROR_BAD_NETPATH || code == ERROR_INVALID_DRIVE;
}

// 100-nanosecond ticks since 1601 and nanoseconds since 1970.
constexpr int64_t kEpochTicks = 116'444'736'000'000'000LL;
int64_t UnixNanoseconds(const FILETIME& time) {
  const auto ticks = static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  return (ticks - kEpochTicks) * 100;
}
FILETIME FileTimeOf(int64_t unixNs) {
  const auto ticks = static_cast<uint64_t>(unixNs / 100 + kEpochTicks);
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

uint32_t ModeOf(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return kFolderType | 0777;
  return kFileType | ((attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666);
}

// A file that another program holds open without sharing its deletion cannot be replaced; the system
// calls that a denied access. Said as a sharing violation, the reason is clear.
DWORD InUseOr(const std::string& path, DWORD code) {
  if (code != ERROR_ACCESS_DENIED) return code;
  Handle probe(::CreateFileW(SystemPath(path).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return !probe.Valid() && ::GetLastError() == ERROR_SHARING_VIOLATION ? ERROR_SHARING_VIOLATION : code;
}

bool IsLinkAttribute(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

std::pair<Handle, DWORD> OpenHandle(const std::string& path, DWORD access, DWORD disposition, DWORD flags,
                                    SECURITY_ATTRIBUTES* security = nullptr) {
  Handle handle(::CreateFileW(SystemPath(path).c_str(), access, kShareAll, security, disposition,
                              flags | FILE_ATTRIBUTE_NORMAL, nullptr));
  return {std::move(handle), handle.Valid() ? 0 : ::GetLastError()};
}

// The identity and status of what path leads to (of a link itself unless followLink).
std::pair<BY_HANDLE_FILE_INFORMATION, DWORD> InfoOf(const std::string& path, bool followLink) {
  BY_HANDLE_FILE_INFORMATION info{};
  auto [handle, code] = OpenHandle(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT));
  if (code != 0) return {info, code};
  if (!::GetFileInformationByHandle(handle.Get(), &info)) return {info, ::GetLastError()};
  return {info, 0};
}

std::pair<File, base::Error> Adopted(Handle handle, const std::string& path) {
  const int fd = DescriptorOf(handle.Release());
  if (fd < 0) return {File(), base::PathError("open", path, EMFILE)};
  return {File::Adopt(fd, path), base::Error()};
}

// Opens, refusing a link at path: the link itself is opened, then turned away.
std::pair<File, base::Error> OpenRefusingLink(const std::string& path, DWORD access, DWORD disposition) {
  auto [handle, code] = OpenHandle(path, access, disposition, FILE_FLAG_OPEN_REPARSE_POINT);
  if (code != 0) return {File(), SystemPathError("open", path, code)};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle.Get(), &info))
    return {File(), SystemPathError("open", path, ::GetLastError())};
  if (IsLinkAttribute(info.dwFileAttributes)) return {File(), SystemPathError("open", path, ERROR_CANT_ACCESS_FILE)};
  return Adopted(std::move(handle), path);
}

// --- Who may reach a file: its owner and its access list ---

// This process's user, and whether its token holds the administrators' group (whose members' files are
// owned by that group).
struct ProcessUser {
  std::vector<BYTE> Sid;
  bool Administrator = false;
};

const ProcessUser& CurrentUser() {
  static const ProcessUser user = [] {
    ProcessUser found;
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return found;
    Handle owned(token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
      const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
      found.Sid.assign(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + ::GetLengthSid(sid));
    }
    BYTE admins[SECURITY_MAX_SID_SIZE];
    DWORD adminsSize = sizeof admins;
    BOOL member = FALSE;
    if (::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &adminsSize) &&
        ::CheckTokenMembership(nullptr, admins, &member)) {
      found.Administrator = member != FALSE;
    }
    return found;
  }();
  return user;
}

bool IsUser(PSID sid) {
  const ProcessUser& user = CurrentUser();
  return !user.Sid.empty() && ::EqualSid(sid, const_cast<BYTE*>(user.Sid.data()));
}

bool IsSystem(PSID sid) {
  return ::IsWellKnownSid(sid, WinLocalSystemSid) || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
}

bool OwnedByProcessUser(PSID owner) {
  return IsUser(owner) || (CurrentUser().Administrator && ::IsWellKnownSid(owner, WinBuiltinAdministratorsSid));
}

// An object's owner and access list, released when the object goes.
class Security {
 public:
  Security() = default;
  Security(const Security&) = delete;
  Security& operator=(const Security&) = delete;
  ~Security() {
    if (descriptor_) ::LocalFree(descriptor_);
  }

  DWORD Read(HANDLE handle) {
    return ::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &Owner,
                             nullptr, &Dacl, nullptr, &descriptor_);
  }

  PSID Owner = nullptr;
  PACL Dacl = nullptr;  // null: everyone may do anything

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

struct Reach {
  bool OthersMayWrite = false;
  bool OthersMayAccess = false;
};

// What the access list grants to anyone but this user. The system and the administrators reach every
// file anyway, through their privileges, so what it grants them does not count.
Reach ReachOf(const PACL dacl) {
  if (!dacl) return {true, true};
  Reach reach;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!::GetAce(dacl, i, &entry)) continue;
    const auto* header = static_cast<ACE_HEADER*>(entry);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) continue;
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if (IsUser(sid) || IsSystem(sid)) continue;
    reach.OthersMayAccess = true;
    if ((allowed->Mask & kWriteRights) != 0) reach.OthersMayWrite = true;
  }
  return reach;
}

// The owner's last sub-authority (its relative id), for messages in place of a user id.
int64_t RelativeID(PSID sid) {
  const UCHAR count = *::GetSidSubAuthorityCount(sid);
  return count == 0 ? 0 : static_cast<int64_t>(*::GetSidSubAuthority(sid, count - 1));
}

// A protected access list that gives this user everything and nobody else anything, passed on to what
// is created inside.
class PrivateAcl {
 public:
  PrivateAcl() {
    std::vector<BYTE>& sid = const_cast<std::vector<BYTE>&>(CurrentUser().Sid);
    if (sid.empty()) return;
    acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + sid.size());
    auto* acl = reinterpret_cast<PACL>(acl_.data());
    valid_ = ::InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) &&
             ::AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS,
                                     sid.data()) &&
             ::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
             ::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
             ::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    attributes_ = SECURITY_ATTRIBUTES{sizeof attributes_, &descriptor_, FALSE};
  }
  PrivateAcl(const PrivateAcl&) = delete;
  PrivateAcl& operator=(const PrivateAcl&) = delete;

  bool Valid() const { return valid_; }
  PACL Acl() { return reinterpret_cast<PACL>(acl_.data()); }
  SECURITY_ATTRIBUTES* Attributes() { return valid_ ? &attributes_ : nullptr; }

 private:
  std::vector<BYTE> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
  bool valid_ = false;
};

bool IsPrivateMode(unsigned mode) { return (mode & 077) == 0; }

// 0 when made, else the system's error code.
DWORD CreateFolder(const std::string& path, unsigned mode) {
  PrivateAcl privateAcl;
  SECURITY_ATTRIBUTES* security = IsPrivateMode(mode) ? privateAcl.Attributes() : nullptr;
  return ::CreateDirectoryW(SystemPath(path).c_str(), security) ? 0 : ::GetLastError();
}

base::Error SetReadOnly(HANDLE handle, bool readOnly, const std::string& path) {
  FILE_BASIC_INFO info{};
  if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info)) {
    return SystemPathError("chmod", path, ::GetLastError());
  }
  const DWORD was = info.FileAttributes;
  info.FileAttributes = readOnly ? (was | FILE_ATTRIBUTE_READONLY) : (was & ~FILE_ATTRIBUTE_READONLY);
  if (info.FileAttributes == was) return base::Error();
  if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof info)) {
    return SystemPathError("chmod", path, ::GetLastError());
  }
  return base::Error();
}

std::wstring FullPath(const std::string& path) {
  const std::wstring wide = SystemPath(path);
  std::wstring full(::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr), L'\0');
  full.resize(::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
  return full;
}

}  // namespace

std::pair<File, base::Error> File::Open(const std::string& path) {
  auto [handle, code] = OpenHandle(path, GENERIC_READ, OPEN_EXISTING, 0);
  if (code != 0) return {File(), SystemPathError("open", path, code)};
  return Adopted(std::move(handle), path);
}

std::pair<File, base::Error> File::OpenPrivate(const std::string& path) {
  auto [file, err] = OpenRefusingLink(path, GENERIC_READ, OPEN_EXISTING);
  if (err) return {File(), err};
  if (base::Error privateErr = file.CheckPrivate()) return {File(), privateErr};
  return {std::move(file), base::Error()};
}

// With the right to change its attributes and times as well, as a descriptor for reading may on Linux;
// where the access list does not grant that, for reading alone.
std::pair<File, base::Error> File::OpenNoLink(const std::string& path) {
  auto opened = OpenRefusingLink(path, GENERIC_READ | FILE_WRITE_ATTRIBUTES, OPEN_EXISTING);
  if (opened.second) return OpenRefusingLink(path, GENERIC_READ, OPEN_EXISTING);
  return opened;
}

std::pair<File, base::Error> File::Create(const std::string& path, unsigned) {
  auto [handle, code] = OpenHandle(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, 0);
  if (code != 0) return {File(), SystemPathError("open", path, code)};
  return Adopted(std::move(handle), path);
}

std::pair<File, base::Error> File::CreateNew(const std::string& path, unsigned) {
  auto [handle, code] = OpenHandle(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, 0);
  if (code != 0) return {File(), SystemPathError("open", path, code)};
  return Adopted(std::move(handle), path);
}

// Append-only access: every write lands at the end, whoever else appends.
std::pair<File, base::Error> File::OpenForAppend(const std::string& path, unsigned) {
  return OpenRefusingLink(path, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE, OPEN_ALWAYS);
}

std::pair<File, base::Error> File::Lock(const std::string& path, unsigned) {
  auto [file, err] = OpenRefusingLink(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
  if (err) return {File(), err};
  OVERLAPPED whole{};
  if (!::LockFileEx(HandleOf(file.fd_.Get()), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                    MAXDWORD, &whole)) {
    const DWORD code = ::GetLastError();
    return {File(), code == ERROR_LOCK_VIOLATION ? ErrorLockHeld : SystemPathError("lock", path, code)};
  }
  return {std::move(file), base::Error()};
}

std::pair<std::size_t, base::Error> File::Read(char* buffer, std::size_t size) {
  DWORD n = 0;
  const auto want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (::ReadFile(HandleOf(fd_.Get()), buffer, want, &n, nullptr)) return {n, base::Error()};
  const DWORD code = ::GetLastError();
  if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return {0, base::Error()};
  return {0, SystemPathError("read", path_, code)};
}

base::Error File::Write(std::string_view bytes) {
  if (const int code = platform::WriteAll(fd_.Get(), bytes))
    return SystemPathError("write", path_, static_cast<DWORD>(code));
  return base::Error();
}

// Files belong to the user who creates them; there is no owner to carry over.
base::Error File::SetOwnerWherePermitted(uint32_t, uint32_t) { return base::Error(); }

base::Error File::SetMode(uint32_t mode) { return SetReadOnly(HandleOf(fd_.Get()), (mode & 0200) == 0, path_); }

base::Error File::SetTimes(int64_t modTimeNs, std::optional<int64_t> accessTimeNs) {
  const FILETIME written = FileTimeOf(modTimeNs);
  const FILETIME accessed = FileTimeOf(accessTimeNs.value_or(0));
  if (!::SetFileTime(HandleOf(fd_.Get()), nullptr, accessTimeNs ? &accessed : nullptr, &written))
    return SystemPathError("utimes", path_, ::GetLastError());
  return base::Error();
}

// Flushing wants write access, which a file opened for reading lacks (on Linux it needs none): such a
// file is flushed through a second handle of it, opened for writing.
base::Error File::Sync() {
  const HANDLE handle = HandleOf(fd_.Get());
  if (::FlushFileBuffers(handle)) return base::Error();
  DWORD code = ::GetLastError();
  if (code == ERROR_ACCESS_DENIED) {
    Handle writable(::ReOpenFile(handle, GENERIC_WRITE, kShareAll, 0));
    if (writable.Valid() && ::FlushFileBuffers(writable.Get())) return base::Error();
    code = ::GetLastError();
  }
  return SystemPathError("sync", path_, code);
}

std::pair<int64_t, base::Error> File::Size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(HandleOf(fd_.Get()), &size)) return {0, SystemPathError("stat", path_, ::GetLastError())};
  return {size.QuadPart, base::Error()};
}

base::Error File::Truncate(int64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = size;
  if (!::SetFileInformationByHandle(HandleOf(fd_.Get()), FileEndOfFileInfo, &end, sizeof end)) {
    return SystemPathError("truncate", path_, ::GetLastError());
  }
  return base::Error();
}

base::Error File::CheckPrivate() const {
  const HANDLE handle = HandleOf(fd_.Get());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return SystemPathError("stat", path_, ::GetLastError());
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) {
    return base::Error::New(path_ + " is not a regular file");
  }
  Security security;
  if (const DWORD code = security.Read(handle)) return SystemPathError("stat", path_, code);
  if (!security.Owner || !OwnedByProcessUser(security.Owner))
    return base::Error::New(path_ + " belongs to another user");
  if (ReachOf(security.Dacl).OthersMayWrite) return base::Error::New(path_ + " can be written by other users");
  return base::Error();
}

// Folder entries reach the disk with the change itself: renames are written through (see Rename).
base::Error SyncDir(const std::string&) { return base::Error(); }

std::pair<Stream, base::Error> OpenStream(const std::string& path) {
  Stream stream(::_wfopen(SystemPath(path).c_str(), L"rb"));
  if (!stream) return {nullptr, base::PathError("open", path, errno)};
  return {std::move(stream), base::Error()};
}

// Written through, so the new name is on the disk when the call returns. A program holding the file at
// `to` open without sharing its deletion makes this fail, and leaves both files as they were.
base::Error Rename(const std::string& from, const std::string& to) {
  if (!::MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return SystemPathError("rename", from, InUseOr(to, ::GetLastError()));
  }
  return base::Error();
}

base::Error RenameNoReplace(const std::string& from, const std::string& to) {
  if (!::MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
    return SystemPathError("rename", to, ::GetLastError());
  }
  return base::Error();
}

std::pair<std::string, base::Error> RealPath(const std::string& path) {
  auto [handle, code] = OpenHandle(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (code != 0) return {std::string(), SystemPathError("realpath", path, code)};
  std::wstring real(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(handle.Get(), real.data(), static_cast<DWORD>(real.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) {
      // Wine cannot name a file past MAX_PATH this way: the full path is what can be had there.
      if (::GetLastError() == ERROR_MORE_DATA) return {UserPath(FullPath(path)), base::Error()};
      return {std::string(), SystemPathError("realpath", path, ::GetLastError())};
    }
    if (length < real.size()) {
      real.resize(length);
      return {UserPath(real), base::Error()};
    }
    real.resize(length);
  }
}

base::Error RemoveFile(const std::string& path) {
  if (!::DeleteFileW(SystemPath(path).c_str())) return SystemPathError("remove", path, ::GetLastError());
  return base::Error();
}

std::pair<int64_t, base::Error> FileSize(const std::string& path) {
  auto [info, code] = InfoOf(path, true);
  if (code != 0) return {0, SystemPathError("stat", path, code)};
  return {static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow), base::Error()};
}

std::pair<FileStamp, base::Error> StampOf(const std::string& path) {
  auto [info, code] = InfoOf(path, true);
  if (code != 0) return {FileStamp(), SystemPathError("stat", path, code)};
  FileStamp stamp;
  stamp.Device = info.dwVolumeSerialNumber;
  stamp.Inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.Size = static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  stamp.ModTimeNs = UnixNanoseconds(info.ftLastWriteTime);
  stamp.AccessTimeNs = UnixNanoseconds(info.ftLastAccessTime);
  stamp.Mode = ModeOf(info.dwFileAttributes) & 07777;
  return {stamp, base::Error()};
}

std::pair<Ownership, base::Error> OwnershipOf(const std::string& path, bool followLink) {
  const char* op = followLink ? "stat" : "lstat";
  auto [handle, code] = OpenHandle(path, READ_CONTROL | FILE_READ_ATTRIBUTES, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT));
  if (code != 0) return {Ownership(), SystemPathError(op, path, code)};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle.Get(), &info))
    return {Ownership(), SystemPathError(op, path, ::GetLastError())};
  Security security;
  if (const DWORD readCode = security.Read(handle.Get())) return {Ownership(), SystemPathError(op, path, readCode)};
  Ownership o;
  o.IsDir = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  o.IsLink = IsLinkAttribute(info.dwFileAttributes);
  if (security.Owner) {
    o.Owner = RelativeID(security.Owner);
    o.OwnedByProcess = OwnedByProcessUser(security.Owner);
    o.OwnedBySystem = IsSystem(security.Owner);
  }
  const Reach reach = ReachOf(security.Dacl);
  o.OthersMayWrite = reach.OthersMayWrite;
  o.OthersMayAccess = reach.OthersMayAccess;
  return {o, base::Error()};
}

base::Error MakeFolder(const std::string& path, unsigned mode) {
  const DWORD code = CreateFolder(path, mode);
  if (code != 0 && code != ERROR_ALREADY_EXISTS) return SystemPathError("mkdir", path, code);
  return base::Error();
}

base::Error CreateNewFolder(const std::string& path, unsigned mode) {
  if (const DWORD code = CreateFolder(path, mode)) return SystemPathError("mkdir", path, code);
  return base::Error();
}

namespace {

// Removes what the folder holds; a link (a reparse point) is removed itself, never followed, and a
// read-only file loses the attribute first, as Windows refuses to delete it otherwise.
base::Error EmptyFolder(const std::string& path) {
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW(SystemPath(path + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return SystemPathError("open", path, ::GetLastError());
  std::vector<std::pair<std::string, DWORD>> entries;
  do {
    const std::string name = Narrow(found.cFileName);
    if (name != "." && name != "..") entries.emplace_back(name, found.dwFileAttributes);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  for (const auto& [name, attributes] : entries) {
    const std::string inner = path + "\\" + name;
    const std::wstring system = SystemPath(inner);
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder && !IsLinkAttribute(attributes)) {
      if (base::Error err = EmptyFolder(inner)) return err;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY)
      ::SetFileAttributesW(system.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    const BOOL removed = folder ? ::RemoveDirectoryW(system.c_str()) : ::DeleteFileW(system.c_str());
    if (!removed) return SystemPathError("remove", inner, ::GetLastError());
  }
  return base::Error();
}

}  // namespace

base::Error RemoveTree(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(SystemPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return SystemPathError("open", path, ::GetLastError());
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || IsLinkAttribute(attributes)) {
    return SystemPathError("open", path, ERROR_CANT_ACCESS_FILE);
  }
  if (base::Error err = EmptyFolder(path)) return err;
  if (!::RemoveDirectoryW(SystemPath(path).c_str())) return SystemPathError("remove", path, ::GetLastError());
  return base::Error();
}

// A private mode closes the folder to everyone else; any other mode sets the read-only attribute only.
base::Error SetMode(const std::string& path, unsigned mode) {
  if (IsPrivateMode(mode)) {
    PrivateAcl privateAcl;
    if (!privateAcl.Valid()) return SystemPathError("chmod", path, ERROR_INVALID_SID);
    std::wstring wide = SystemPath(path);
    const DWORD code = ::SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT,
                                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                               nullptr, privateAcl.Acl(), nullptr);
    if (code != ERROR_SUCCESS) return SystemPathError("chmod", path, code);
    return base::Error();
  }
  auto [handle, code] =
      OpenHandle(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (code != 0) return SystemPathError("chmod", path, code);
  return SetReadOnly(handle.Get(), (mode & 0200) == 0, path);
}

base::Error NotAFolder(std::string_view op, const std::string& path) {
  return SystemPathError(op, path, ERROR_DIRECTORY);
}

bool Occupied(const std::string& path) {
  return ::GetFileAttributesW(SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES || !NotFound(::GetLastError());
}

bool NotExist(const std::string& path) {
  return ::GetFileAttributesW(SystemPath(path).c_str()) == INVALID_FILE_ATTRIBUTES && NotFound(::GetLastError());
}

base::Error MkdirAll(const std::string& path, unsigned mode) {
  const DWORD attributes = ::GetFileAttributesW(SystemPath(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? base::Error() : SystemPathError("mkdir", path, ERROR_DIRECTORY);
  }
  const std::string parent = base::DirName(path);
  if (parent != path && parent != ".") {
    if (base::Error err = MkdirAll(parent, mode)) return err;
  }
  if (const DWORD code = CreateFolder(path, mode)) {
    // Another caller may have made it in the meantime.
    const DWORD now = ::GetFileAttributesW(SystemPath(path).c_str());
    if (now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_DIRECTORY)) return base::Error();
    return SystemPathError("mkdir", path, code);
  }
  return base::Error();
}

namespace {

Status StatusOf(DWORD attributes, uint64_t size, const FILETIME& written, std::string name) {
  Status status;
  status.Info.Name = std::move(name);
  status.Info.Size = static_cast<int64_t>(size);
  status.Info.ModTimeNs = UnixNanoseconds(written);
  status.Info.Mode = ModeOf(attributes);
  status.IsDir = (attributes & FILE_ATTRIBUTE_DIRECTORY) && !IsLinkAttribute(attributes);
  status.IsRegular = !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE));
  return status;
}

struct FindCloser {
  void operator()(HANDLE find) const { ::FindClose(find); }
};

}  // namespace

// The listing carries every entry's status, so it costs nothing to hand it on.
std::pair<std::vector<DirEntry>, base::Error> ReadDir(const std::string& path, WantStatus wantStatus) {
  WIN32_FIND_DATAW found{};
  const std::wstring pattern = SystemPath(base::JoinPath({path, "*"}));
  const HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                         FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return {{}, base::Error()};  // not even "." and "..": an empty root
    return {{}, SystemPathError("open", path, code)};
  }
  std::unique_ptr<void, FindCloser> closer(find);
  std::vector<DirEntry> entries;
  do {
    const std::string name = Narrow(found.cFileName);
    if (name == "." || name == "..") continue;
    DirEntry& listed = entries.emplace_back();
    listed.Name = name;
    const bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !IsLinkAttribute(found.dwFileAttributes);
    listed.Kind = folder ? EntryKind::Directory : EntryKind::Other;
    if (!wantStatus(listed.Name, listed.Kind)) continue;
    listed.StatusRead = true;
    const uint64_t size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    listed.Status = StatusOf(found.dwFileAttributes, size, found.ftLastWriteTime, listed.Name);
  } while (::FindNextFileW(find, &found));
  const DWORD code = ::GetLastError();
  if (code != ERROR_NO_MORE_FILES) return {std::move(entries), SystemPathError("readdirent", path, code)};
  return {std::move(entries), base::Error()};
}

std::pair<Status, base::Error> Lstat(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(SystemPath(path).c_str(), GetFileExInfoStandard, &data)) {
    return {Status(), SystemPathError("lstat", path, ::GetLastError())};
  }
  const uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return {StatusOf(data.dwFileAttributes, size, data.ftLastWriteTime, base::BaseName(path)), base::Error()};
}

bool SameFile(const std::string& a, const std::string& b) {
  auto [infoA, codeA] = InfoOf(a, true);
  auto [infoB, codeB] = InfoOf(b, true);
  return codeA == 0 && codeB == 0 && infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber &&
         infoA.nFileIndexHigh == infoB.nFileIndexHigh && infoA.nFileIndexLow == infoB.nFileIndexLow;
}

std::vector<std::string> Drives() {
  std::vector<std::string> drives;
  const DWORD mask = ::GetLogicalDrives();
  for (int letter = 0; letter < 26; ++letter) {
    if (mask & (1u << letter)) drives.push_back(std::string(1, static_cast<char>('A' + letter)) + ":\\");
  }
  return drives;
}

}  // namespace platform
