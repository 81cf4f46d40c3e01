#include "util/files.h"

#include "platform/files.h"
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
  return dst.WriteAllOf(src);
}

}  // namespace util
