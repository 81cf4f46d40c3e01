// What files.h offers on top of the platform's own calls, the same on every system.
#include "platform/files.h"

#include <atomic>

#include "platform/process.h"

namespace platform {

std::pair<std::string, base::Error> File::ReadAll() {
  std::string content;
  if (auto [size, err] = Size(); !err && size > 0) content.reserve(static_cast<std::size_t>(size));
  char buffer[64 * 1024];
  for (;;) {
    auto [n, readErr] = Read(buffer, sizeof buffer);
    if (readErr) return {std::string(), readErr};
    if (n == 0) return {std::move(content), base::Error()};
    content.append(buffer, n);
  }
}

base::Error File::WriteAllOf(File& source) {
  char buffer[128 * 1024];
  for (;;) {
    auto [n, readErr] = source.Read(buffer, sizeof buffer);
    if (readErr) return readErr;
    if (n == 0) return base::Error();
    if (base::Error err = Write(std::string_view(buffer, n))) return err;
  }
}

std::pair<std::string, base::Error> ReadFile(const std::string& path) {
  auto [file, err] = File::Open(path);
  if (err) return {std::string(), err};
  return file.ReadAll();
}

base::Error WriteFile(const std::string& path, std::string_view bytes, unsigned mode) {
  auto [file, err] = File::Create(path, mode);
  if (err) return err;
  return file.Write(bytes);
}

base::Error ReplaceFile(const std::string& path, unsigned mode, bool sync,
                        const std::function<base::Error(File&)>& fill) {
  // A name nobody else can have picked: the creation itself is what decides.
  static std::atomic<uint64_t> counter{0};
  const std::string temporary =
      path + ".new-" + std::to_string(CurrentProcessID()) + "-" + std::to_string(counter.fetch_add(1));
  auto [file, err] = File::CreateNew(temporary, mode);
  if (err) return err;
  // Fills, syncs and closes before the rename, and removes the temporary file on any failure.
  base::Error result = fill(file);
  if (!result && sync) result = file.Sync();
  file = File();
  if (!result) result = Rename(temporary, path);
  if (result) (void)RemoveFile(temporary);
  return result;
}

}  // namespace platform
