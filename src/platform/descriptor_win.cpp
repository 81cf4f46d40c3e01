#include <io.h>

#include "platform/descriptor.h"
#include "platform/win32.h"

namespace platform {

// Descriptors here are the C runtime's, each owning a handle; closing one closes the handle.
void Descriptor::Reset() {
  if (fd_ >= 0) ::_close(fd_);
  fd_ = -1;
}

int WriteAll(int fd, std::string_view bytes) {
  const HANDLE handle = HandleOf(fd);
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return static_cast<int>(::GetLastError());
    bytes.remove_prefix(written);
  }
  return 0;
}

}  // namespace platform
