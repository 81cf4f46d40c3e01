#include "files/image_walk.h"

#include "platform/files.h"
#include "base/path.h"

namespace files {

base::Error CopyFile(const std::string& srcPath, const std::string& dstPath) {
  auto [src, openErr] = platform::File::Open(srcPath);
  if (openErr) return openErr;

  // Only a folder known to be missing is created; any other trouble shows when the file is opened.
  const std::string dir = base::DirName(dstPath);
  if (platform::NotExist(dir)) {
    if (base::Error err = platform::MkdirAll(dir, 0777)) return err;
  }

  auto [dst, createErr] = platform::File::Create(dstPath, 0777);
  if (createErr) return createErr;
  return dst.WriteAllOf(src);
}

}  // namespace files
