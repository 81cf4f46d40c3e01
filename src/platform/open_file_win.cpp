#include <utility>

#include "platform/open_file.h"
#include "platform/win32.h"

namespace platform {

namespace {

OpenFile::Failure FailureOf(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_DIRECTORY: return OpenFile::Failure::NotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return OpenFile::Failure::Forbidden;
    default: return OpenFile::Failure::Other;
  }
}

// 100-nanosecond ticks since 1601 to whole seconds since 1970.
std::time_t UnixSeconds(const FILETIME& time) {
  const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<std::time_t>(ticks / 10'000'000 - 11'644'473'600LL);
}

}  // namespace

// Others may go on reading, writing, renaming or deleting the file while it is served, as on Linux.
std::pair<std::shared_ptr<const OpenFile>, OpenFile::Failure> OpenFile::Open(const std::string& path) {
  Handle file(::CreateFileW(SystemPath(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.Valid()) return {nullptr, FailureOf(::GetLastError())};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.Get(), &info)) return {nullptr, FailureOf(::GetLastError())};
  // Only files are served; a folder in an image's place counts as missing.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {nullptr, Failure::NotFound};
  const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  const std::time_t modified = UnixSeconds(info.ftLastWriteTime);
  platform::Descriptor fd(DescriptorOf(file.Release()));
  if (!fd.Valid()) return {nullptr, Failure::Other};
  return {std::shared_ptr<const OpenFile>(new OpenFile(std::move(fd), size, modified)), Failure::None};
}

std::string OpenFile::ReadHead(std::size_t n) const {
  std::string head(n, '\0');
  OVERLAPPED at{};  // from offset 0, whatever the file position
  DWORD got = 0;
  if (!::ReadFile(HandleOf(fd_.Get()), head.data(), static_cast<DWORD>(n), &got, &at)) got = 0;
  head.resize(got);
  return head;
}

}  // namespace platform
