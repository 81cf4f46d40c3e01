#include "task/task_image.h"

#include "platform/files.h"
#include "task/backup_file.h"
#include "task/cache_name.h"
#include "base/path.h"

namespace task {

TaskImage::TaskImage(Key, WorkspacePtr workspace, uint64_t number, std::string path, int64_t size)
    : Path(std::move(path)), OriginalSize(size), workspace_(std::move(workspace)), number_(number) {}

ImagePtr NewTaskImage(WorkspacePtr workspace, uint64_t number, std::string path, int64_t size) {
  return std::make_shared<TaskImage>(TaskImage::Key(), std::move(workspace), number, std::move(path), size);
}

TaskImage::State TaskImage::Snapshot() const {
  const int64_t packed = published_.load(std::memory_order_acquire);
  return State{(packed & 1) != 0, packed >> 1};
}

bool TaskImage::Compressed() const { return (published_.load(std::memory_order_relaxed) & 1) != 0; }

void TaskImage::SetState(bool compressed, int64_t size) {
  const int64_t packed = static_cast<int64_t>(static_cast<uint64_t>(size) << 1) | (compressed ? 1 : 0);
  if (published_.exchange(packed, std::memory_order_acq_rel) != packed) workspace_->Changes.Bump();
}

// Besides the path rules, an output folder that leads to the image's own folder under another spelling
// (a relative path, a symbolic link) counts as the image's folder: the image must never be overwritten
// without a backup, nor deleted as a "sibling" of itself.
TaskImage::Plan TaskImage::PlanFor(const std::shared_ptr<const Option>& queued) const {
  // Only images that were queued reach the paths that need an option; the empty one is the safe answer
  // for any other.
  static const Option kNone;
  const Option& option = queued ? *queued : kNone;
  Plan plan;
  plan.Output = option.OutputDir.empty() ? Path : base::SlashJoin({option.OutputDir, base::BaseName(Path)});
  if (option.Format == kWebpLossy || option.Format == kWebpLossless) plan.Output += ".webp";
  const std::string folder = base::DirName(Path);
  plan.Replacing = option.OutputDir.empty() || base::SamePlace(option.OutputDir, folder) ||
                   platform::SameFile(option.OutputDir, folder);
  plan.DifferentFormat =
      plan.Replacing && !base::SamePlace(plan.Output, Path) && !platform::SameFile(plan.Output, Path);
  return plan;
}

std::string TaskImage::BackupPath() const { return workspace_->Cache.BackupPath(BackupName(Path, backupTag_)); }
std::string TaskImage::ThumbnailPath() const { return workspace_->Cache.ThumbnailPath(CacheName(Path)); }

std::string TaskImage::OriginalImagePath() const { return OriginalSource().Path; }

TaskImage::Source TaskImage::OriginalSourceLocked() const { return {hasBackup_ ? BackupPath() : Path, generation_}; }

TaskImage::Source TaskImage::OriginalSource() const {
  base::MutexLock lock(mu_);
  return OriginalSourceLocked();
}

std::optional<TaskImage::Source> TaskImage::TryOriginalSource() const {
  if (!mu_.try_lock()) return std::nullopt;
  base::MutexLock lock(mu_, std::adopt_lock);
  return OriginalSourceLocked();
}

bool TaskImage::MovedSince(uint32_t generation) const {
  base::MutexLock lock(mu_);
  return generation_ != generation;
}

std::optional<bool> TaskImage::TryMovedSince(uint32_t generation) const {
  if (!mu_.try_lock()) return std::nullopt;
  base::MutexLock lock(mu_, std::adopt_lock);
  return generation_ != generation;
}

std::string TaskImage::CompressedImagePathLocked() const {
  return Compressed() ? PlanFor(option_).Output : std::string();
}

std::string TaskImage::CompressedImagePath() const {
  base::MutexLock lock(mu_);
  return CompressedImagePathLocked();
}

std::optional<std::string> TaskImage::TryCompressedImagePath() const {
  if (!mu_.try_lock()) return std::nullopt;
  base::MutexLock lock(mu_, std::adopt_lock);
  return CompressedImagePathLocked();
}

void TaskImage::SetOption(std::shared_ptr<const Option> option) {
  base::MutexLock lock(mu_);
  if (!Compressed()) option_ = std::move(option);
}

bool TaskImage::Retired() const {
  base::MutexLock lock(mu_);
  return retired_;
}

std::string TaskImage::HeldBackup() const {
  base::MutexLock lock(mu_);
  return hasBackup_ ? BackupName(Path, backupTag_) : std::string();
}

void TaskImage::WaitUntilIdle() const {
  while (busy_.load(std::memory_order_acquire)) {
    mu_.unlock();
    busy_.wait(true, std::memory_order_acquire);
    mu_.lock();
  }
}

void TaskImage::SetBusy(bool busy) {
  busy_.store(busy, std::memory_order_release);
  if (!busy) busy_.notify_all();
}

}  // namespace task
