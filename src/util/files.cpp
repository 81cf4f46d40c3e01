#include "util/files.h"

#include <algorithm>

#include "util/fs.h"
#include "util/path.h"

namespace util {

Error CopyFile(const std::string& srcPath, const std::string& dstPath) {
  auto [src, openErr] = fs::File::Open(srcPath);
  if (openErr) return openErr;

  // Only a folder known to be missing is created; any other trouble shows when the file is opened.
  const std::string dir = path::Dir(dstPath);
  if (fs::NotExist(dir)) {
    if (Error err = fs::MkdirAll(dir, 0777)) return err;
  }

  auto [dst, createErr] = fs::File::Create(dstPath, 0777);
  if (createErr) return createErr;

  char buffer[128 * 1024];
  for (;;) {
    auto [n, readErr] = src.Read(buffer, sizeof buffer);
    if (readErr) return readErr;
    if (n == 0) return Error();
    if (Error err = dst.Write(std::string_view(buffer, n))) return err;
  }
}

bool StringInSlice(const std::string& text, const std::vector<std::string>& list) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace util
