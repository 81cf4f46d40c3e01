#include "img/thumbnail.h"
#include "platform/files.h"
#include "task/cache_name.h"
#include "task/errors.h"
#include "task/task_image.h"

namespace task {

std::string TaskImage::CachedThumbnailPath() const {
  base::MutexLock lock(mu_);
  return hasThumbnail_ ? ThumbnailPath() : std::string();
}

std::optional<std::string> TaskImage::TryCachedThumbnailPath() const {
  if (!mu_.try_lock()) return std::nullopt;
  base::MutexLock lock(mu_, std::adopt_lock);
  return hasThumbnail_ ? ThumbnailPath() : std::string();
}

// Decodes without the lock, so a thumbnail never waits for a compression; a commit or restore that
// moves the untouched image meanwhile makes the read start again from where it lies now. The file is
// written under the lock, so a retired image leaves none behind.
std::pair<std::string, base::Error> TaskImage::ThumbnailImagePath() {
  for (int attempt = 1;; ++attempt) {
    if (std::string cached = CachedThumbnailPath(); !cached.empty()) return {std::move(cached), {}};
    const Source source = OriginalSource();
    auto [image, decodeErr] = img::MakeThumbnail(source.Path);
    std::string bytes;
    base::Error err = decodeErr;
    if (!err) std::tie(bytes, err) = img::PNGImageToBytes(image);

    base::MutexLock lock(mu_);
    if (source.Generation != generation_ && attempt < kReadAttempts) continue;
    if (hasThumbnail_) return {ThumbnailPath(), {}};
    if (err) return {"", err};
    if (retired_) return {"", errorRetired};
    if (base::Error cacheErr = workspace_->Cache.Prepare()) return {"", cacheErr};
    const std::string file = ThumbnailPath();
    if (base::Error writeErr =
            platform::ReplaceFile(file, 0600, false, [&bytes](platform::File& out) { return out.Write(bytes); })) {
      return {file, writeErr};
    }
    hasThumbnail_ = true;
    return {file, {}};
  }
}

}  // namespace task
