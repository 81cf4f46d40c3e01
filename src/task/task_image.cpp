#include "task/task_image.h"

#include "base/path.h"
#include "img/format.h"
#include "img/image_shape.h"
#include "img/thumbnail.h"
#include "platform/files.h"
#include "store/cache_name.h"
#include "task/compressor.h"
#include "task/errors.h"

namespace task {

TaskImage::TaskImage(Key, WorkspacePtr workspace, uint64_t number, std::string path, int64_t size)
    : Path(std::move(path)), OriginalSize(size), workspace_(std::move(workspace)), number_(number) {}

ImagePtr NewTaskImage(WorkspacePtr workspace, uint64_t number, std::string path, int64_t size) {
  return std::make_shared<TaskImage>(TaskImage::Key(), std::move(workspace), number, std::move(path), size);
}

std::shared_ptr<const TaskImage::View> TaskImage::Snapshot() const { return view_.load(std::memory_order_acquire); }

bool TaskImage::Compressed() const { return view_.load(std::memory_order_relaxed)->IsCompressed; }

void TaskImage::Publish(View view) {
  view_.store(std::make_shared<const View>(std::move(view)), std::memory_order_release);
  version_.fetch_add(1, std::memory_order_acq_rel);
  workspace_->Changes.Bump();
}

namespace {

// What a conversion adds to the image's file name: ".webp", ".avif", or nothing when the format stays.
std::string ConvertedSuffix(const std::string& format) {
  if (format == kWebpLossy || format == kWebpLossless) return ".webp";
  if (format == kAVIF) return ".avif";
  return "";
}

}  // namespace

// Besides the path rules, an output folder that leads to the image's own folder under another spelling
// (a relative path, a symbolic link) counts as the image's folder: the image must never be overwritten
// without a backup, nor deleted as a "sibling" of itself. An output in place is named from the image's own
// path, as the journal knows it.
store::ReplacementPlan TaskImage::PlanFor(const std::shared_ptr<const Option>& queued) const {
  // Only images that were queued reach the paths that need an option; the default one is the safe answer
  // for any other.
  const Option& option = OptionOrDefault(queued);
  const std::string folder = base::DirName(Path);
  store::ReplacementPlan plan;
  plan.Image = Path;
  plan.InPlace = option.OutputDir.empty() || base::SamePlace(option.OutputDir, folder) ||
                 platform::SameFile(option.OutputDir, folder);
  plan.Output = plan.InPlace ? Path : base::SlashJoin({option.OutputDir, base::BaseName(Path)});
  const std::string suffix = ConvertedSuffix(option.Format);
  plan.Output += suffix;
  plan.Converted = plan.InPlace && !suffix.empty();
  plan.KeepDates = option.KeepDates;
  return plan;
}

std::string TaskImage::ThumbnailPath() const { return workspace_->Store.Cache().ThumbnailPath(store::CacheName(Path)); }

std::string TaskImage::OriginalImagePath() const { return OriginalSource().Path; }

TaskImage::Source TaskImage::OriginalSourceLocked() const {
  const bool inBackup = undo_ && !undo_->Backup.empty();
  return {inBackup ? workspace_->Store.Cache().BackupPath(undo_->Backup) : Path, generation_};
}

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
  return Compressed() && undo_ ? undo_->OutputPath : std::string();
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
  return undo_ ? undo_->Backup : std::string();
}

void TaskImage::WaitUntilIdle(base::UniqueMutexLock& lock) const {
  while (busy_) lock.Wait(idle_);
}

void TaskImage::SetBusy(bool busy) {
  busy_ = busy;
  if (!busy) idle_.notify_all();
}

// One compression's state while its tools run, outside the image's lock.
struct TaskImage::Attempt {
  std::shared_ptr<const task::Option> Option;
  std::optional<store::Replacement> Files;  // rolled back when it goes uncommitted
  int64_t Size = 0;                         // the measured output
  std::optional<double> Score;              // once measured
};

// Runs the tools with the image marked busy and its lock let go, so readers of the image and every
// other request go on; only a restore or removal of this image waits. The outcome is settled under the
// lock: commit, or roll-back of everything written.
TaskImage::CompressResult TaskImage::Compress(std::stop_token stop, const Scorer& score) {
  Attempt attempt;
  {
    base::UniqueMutexLock lock(mu_);
    WaitUntilIdle(lock);
    if (retired_) return {errorRetired, OutcomeOf(errorRetired)};
    if (Compressed()) return {errorAlreadyCompressed, OutcomeOf(errorAlreadyCompressed)};
    attempt.Option = option_;
    SetBusy(true);
  }
  base::Error err = RunTools(attempt, std::move(stop));
  if (!err && score) err = Appraise(attempt, score);
  base::MutexLock lock(mu_);
  if (!err) err = Commit(attempt);
  const Outcome outcome = OutcomeOf(err, attempt.Score, OptionOrDefault(attempt.Option).Target);
  if (err) {
    attempt.Files.reset();
    View ended;
    ended.CompressedSize = attempt.Size;
    ended.Score = attempt.Score;
    ended.Last = outcome;
    Publish(std::move(ended));
  }
  SetBusy(false);
  return {err, outcome};
}

namespace {

// A result is kept only when it shows the same picture: as many frames, of the same size. An input whose
// shape cannot be read (a damaged file that its tools may still take) is compared with nothing.
base::Error SamePicture(const std::optional<img::ImageShape>& input, const std::string& output) {
  if (!input) return {};
  auto [shape, err] = img::ReadImageShape(output);
  if (err) return base::Error::New("the result cannot be read: " + err.Message());
  if (shape.Frames < input->Frames) return ErrorLostFrames;
  if (shape.Width != input->Width || shape.Height != input->Height || shape.Frames != input->Frames) {
    return ErrorChangedSize;
  }
  return {};
}

}  // namespace

// The backup is made durable while the tools run, and must be before anything relies on it.
base::Error TaskImage::RunTools(Attempt& attempt, std::stop_token stop) const {
  const std::string format = img::DetectFileFormat(Path);
  if (!IsCompressible(format)) return ErrorFormatNotSupported;
  std::optional<img::ImageShape> input;
  if (auto [shape, err] = img::ReadImageShape(Path); !err) input = shape;
  const bool animated = input && input->Frames > 1;
  auto [compressor, chooseErr] = ChooseCompressor(workspace_->Tools, OptionOrDefault(attempt.Option), format, animated);
  if (chooseErr) return chooseErr;
  auto [files, beginErr] = workspace_->Store.BeginReplacement(PlanFor(attempt.Option));
  if (beginErr) return beginErr;
  attempt.Files.emplace(std::move(*files));
  const std::string& written = attempt.Files->ScratchPath();
  base::Error err = compressor(Path, written, std::move(stop));
  if (!err) {
    auto [size, sizeErr] = platform::FileSize(written);
    attempt.Size = size;
    err = sizeErr ? sizeErr : size >= OriginalSize ? ErrorCompressLarger : SamePicture(input, written);
  }
  if (base::Error syncErr = attempt.Files->AwaitBackup(); !err) err = syncErr;
  return err;
}

// The untouched image is still at Path: nothing is committed yet.
base::Error TaskImage::Appraise(Attempt& attempt, const Scorer& score) const {
  auto [measured, err] = score(Path, attempt.Files->ScratchPath());
  if (err) return err;
  attempt.Score = measured;
  if (!measured) return {};
  const Option& option = OptionOrDefault(attempt.Option);
  // The searching tools scored their result as this score does, but the PNG quantizer's range only aims at
  // the target, and a GIF's fixed settings not at all: every result is held to the target here.
  if (option.Target != 0 && *measured < option.Target) return ErrorCannotReachTarget;
  // Scores go below 0 too: a floor of 0 is none.
  return option.MinScore > 0 && *measured < option.MinScore ? ErrorVisiblyWorse : base::Error();
}

// Lock held, so that the image's state and its files change together for readers.
base::Error TaskImage::Commit(Attempt& attempt) {
  auto [entry, err] = attempt.Files->Commit();
  if (err) return err;
  // The untouched content now lies only in the backup.
  if (!entry.Backup.empty()) ++generation_;
  View committed;
  committed.IsCompressed = true;
  committed.CompressedSize = attempt.Size;
  committed.Score = attempt.Score;
  committed.Undoable = true;
  if (entry.OutputPath != Path) committed.OutputPath = entry.OutputPath;
  committed.Last = OutcomeOf({});
  Publish(std::move(committed));
  undo_ = std::move(entry);
  option_ = std::move(attempt.Option);
  return {};
}

base::Error TaskImage::Restore() { return Undo(Undoing::Restore); }

// A copy of the backup is made while the image stays readable, then renamed over it under the lock; a
// copy that fails or is cut short never touches the image, and the image stays compressed with its
// backup, so a later call retries.
base::Error TaskImage::Undo(Undoing why) {
  store::JournalEntry entry;
  {
    base::UniqueMutexLock lock(mu_);
    WaitUntilIdle(lock);
    if (why == Undoing::Retire) retired_ = true;
    if (!Compressed()) return errorNotCompressed;
    if (!undo_) return errorOriginalDropped;
    // An output in another folder stays when its image leaves the list.
    if (why == Undoing::Retire && undo_->Backup.empty()) return errorNotCompressed;
    entry = *undo_;
    SetBusy(true);
  }
  auto [pending, prepareErr] = workspace_->Store.PrepareRestore(std::move(entry));
  base::MutexLock lock(mu_);
  SetBusy(false);
  if (prepareErr) return prepareErr;
  if (base::Error err = pending->Place(false)) return err;
  if (!undo_->Backup.empty()) ++generation_;
  undo_.reset();
  Publish({});
  pending->Finish();
  return {};
}

std::pair<int64_t, base::Error> TaskImage::DropOriginal() {
  base::UniqueMutexLock lock(mu_);
  WaitUntilIdle(lock);
  if (!Compressed() || !undo_ || undo_->Backup.empty()) return {0, ErrorNothingToDrop};
  auto [size, sizeErr] = platform::FileSize(workspace_->Store.Cache().BackupPath(undo_->Backup));
  if (base::Error err = workspace_->Store.Forget(undo_->Backup)) return {0, err};
  // The compressed file is the image now: what was the original lay only in the backup.
  ++generation_;
  undo_.reset();
  View kept = *Snapshot();
  kept.Undoable = false;
  Publish(std::move(kept));
  return {sizeErr ? 0 : size, {}};
}

base::Error TaskImage::Retire() {
  base::Error err = Undo(Undoing::Retire);
  base::MutexLock lock(mu_);
  if (hasThumbnail_) {
    // A thumbnail left behind is rewritten by the next record for this path.
    (void)platform::RemoveFile(ThumbnailPath());
    hasThumbnail_ = false;
  }
  return err.Is(errorNotCompressed) ? base::Error() : err;
}

void TaskImage::Resume(const store::JournalEntry& entry) {
  uint64_t tag = 0;
  if (!store::IsBackupNameOf(entry.Backup, Path, tag)) return;
  base::MutexLock lock(mu_);
  option_ = std::make_shared<const Option>();
  undo_ = entry;
  View resumed;
  resumed.IsCompressed = true;
  resumed.CompressedSize = entry.CompressedSize;
  resumed.Undoable = true;
  resumed.Last = OutcomeOf({});
  Publish(std::move(resumed));
}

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
    if (base::Error cacheErr = workspace_->Store.Cache().Prepare()) return {"", cacheErr};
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
