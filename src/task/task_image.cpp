#include "task/task_image.h"

#include "task/identifier.h"
#include "util/fs.h"
#include "util/path.h"

namespace task {

namespace fs = util::fs;
namespace path = util::path;

TaskImage::TaskImage(Key, std::string id, std::string path, int64_t size)
    : ID(std::move(id)), Path(std::move(path)), OriginalSize(size) {}

std::shared_ptr<TaskImage> NewTaskImage(std::string path, int64_t size) {
  return std::make_shared<TaskImage>(TaskImage::Key(), NextImageID(), std::move(path), size);
}

TaskImage::State TaskImage::Snapshot() const {
  const int64_t packed = published.load(std::memory_order_acquire);
  return State{(packed & 1) != 0, packed >> 1};
}

void TaskImage::setCompressed(bool compressed, int64_t size) {
  isCompressed = compressed;
  compressedSize = size;
  published.store(static_cast<int64_t>(static_cast<uint64_t>(size) << 1) | (compressed ? 1 : 0),
                  std::memory_order_release);
}

const Option& TaskImage::currentOption() const {
  // Only images that were queued reach the path rules that need an option; the empty one is the safe
  // answer for any other.
  static const Option kNone;
  return option ? *option : kNone;
}

std::string TaskImage::OutputPath() const {
  const Option& opt = currentOption();
  std::string base = opt.OutputDir.empty() ? Path : path::SlashJoin({opt.OutputDir, path::Base(Path)});
  if (opt.Format == kWebpLossy || opt.Format == kWebpLossless) base += ".webp";
  return base;
}

std::string TaskImage::OriginalImagePath() const {
  return isCompressed && isReplacing() ? backupPath : Path;
}

std::string TaskImage::CompressedImagePath() const { return isCompressed ? OutputPath() : std::string(); }

// Besides the path rules, an output folder that leads to the image's own folder under another spelling
// (a relative path, a symbolic link) counts as the image's folder: the image must never be overwritten
// without a backup, nor deleted as a "sibling" of itself.
bool TaskImage::isReplacing() const {
  const Option& opt = currentOption();
  const std::string folder = path::Dir(Path);
  return opt.OutputDir.empty() || path::SamePlace(opt.OutputDir, folder) || fs::SameFile(opt.OutputDir, folder);
}

bool TaskImage::isReplacingWithDifferentFormat() const {
  if (!isReplacing()) return false;
  const std::string output = OutputPath();
  return !path::SamePlace(output, Path) && !fs::SameFile(output, Path);
}

}  // namespace task
