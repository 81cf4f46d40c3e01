#include "img/thumbnail.h"
#include "task/cache_folder.h"
#include "task/cache_name.h"
#include "task/private_errors.h"
#include "task/task_image.h"
#include "util/fs.h"

namespace task {

namespace {

// A compression that commits or a restore that lands while the thumbnail reads the untouched content
// moves it; the read is then made again from where it lies now. Bounded, in case someone keeps
// compressing and restoring the image.
constexpr int kReadAttempts = 3;

}  // namespace

std::string TaskImage::CachedThumbnailPath() const {
  std::scoped_lock lock(mu_);
  return hasThumbnail_ ? thumbnailPath() : std::string();
}

// Decodes without the lock, so a thumbnail never waits for a compression; the file is written under
// it, so a retired image leaves none behind.
std::pair<std::string, util::Error> TaskImage::ThumbnailImagePath() {
  for (int attempt = 1;; ++attempt) {
    std::string source;
    uint32_t generation;
    {
      std::scoped_lock lock(mu_);
      if (hasThumbnail_) return {thumbnailPath(), {}};
      source = hasBackup_ ? backupPath() : Path;
      generation = generation_;
    }
    auto [image, decodeErr] = img::MakeThumbnail(source);
    std::string bytes;
    util::Error err = decodeErr;
    if (!err) std::tie(bytes, err) = img::PNGImageToBytes(image);

    std::scoped_lock lock(mu_);
    if (generation != generation_ && attempt < kReadAttempts) continue;
    if (hasThumbnail_) return {thumbnailPath(), {}};
    if (err) return {"", err};
    if (retired_) return {"", errorRetired};
    if (util::Error cacheErr = PrepareCache()) return {"", cacheErr};
    const std::string file = thumbnailPath();
    if (util::Error writeErr =
            util::fs::ReplaceFile(file, 0600, false, [&bytes](util::fs::File& out) { return out.Write(bytes); })) {
      return {file, writeErr};
    }
    hasThumbnail_ = true;
    return {file, {}};
  }
}

}  // namespace task
