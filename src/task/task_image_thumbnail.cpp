#include "img/thumbnail.h"
#include "task/cache_name.h"
#include "task/task_image.h"
#include "util/fs.h"
#include "util/path.h"

namespace task {

std::pair<std::string, util::Error> TaskImage::ThumbnailImagePath() {
  std::scoped_lock lock(mu);
  if (!thumbnailPath.empty()) return {thumbnailPath, {}};
  auto [image, decodeErr] = img::MakeThumbnail(OriginalImagePath());
  if (decodeErr) return {"", decodeErr};
  auto [bytes, encodeErr] = img::PNGImageToBytes(image);
  if (encodeErr) return {"", encodeErr};
  const std::string dir = ThumbnailDir();
  if (util::Error err = util::fs::MkdirAll(dir, 0777)) return {"", err};
  const std::string file = util::path::SlashJoin({dir, CacheName(Path)});
  if (util::Error err = util::fs::WriteFile(file, bytes, 0666)) return {file, err};
  thumbnailPath = file;
  return {file, {}};
}

}  // namespace task
