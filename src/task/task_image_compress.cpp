#include <functional>
#include <optional>

#include "img/compress.h"
#include "img/format.h"
#include "task/backup_file.h"
#include "task/cache_name.h"
#include "task/errors.h"
#include "task/image_files.h"
#include "task/task_image.h"

namespace task {

namespace {

using Compressor =
    std::function<base::Error(const std::string& input, const std::string& output, std::stop_token stop)>;

template <class Tool>
Compressor Wrap(const img::Tools& tools, Tool tool) {
  return [&tools, tool](const std::string& input, const std::string& output, std::stop_token stop) {
    return tool(tools, input, output, std::move(stop)).second;
  };
}

// The compressor for the option's format, or for the image's own format when the option keeps it; null
// for an unknown option format. It runs the given tools, which must outlive it.
Compressor ChooseCompressor(const img::Tools& tools, const std::string& optionFormat, const std::string& imageFormat) {
  if (optionFormat == kWebpLossless || optionFormat == kWebpLossy) {
    const bool lossless = optionFormat == kWebpLossless;
    return [&tools, lossless](const std::string& input, const std::string& output, std::stop_token stop) {
      return img::CompressWebp(tools, input, output, lossless, std::move(stop)).second;
    };
  }
  if (!optionFormat.empty()) return nullptr;
  if (imageFormat == "gif") return Wrap(tools, img::Gifsicle);
  if (imageFormat == "jpg") return Wrap(tools, img::Cjpeg);
  return Wrap(tools, img::CompressPNG);
}

bool IsCompressible(const std::string& format) { return format == "jpg" || format == "png" || format == "gif"; }

// An output next to the image under another name may only replace zorv's own earlier output there.
ScratchCopy::Replace MayReplace(const std::string& output, const History* history) {
  const bool own = history && history->LeftAt(output);
  return own ? ScratchCopy::Replace::Allowed : ScratchCopy::Replace::Never;
}

}  // namespace

// One compression's state while its tools run, outside the image's lock.
struct TaskImage::Attempt {
  std::shared_ptr<const task::Option> Option;
  TaskImage::Plan Plan;
  FileStamp Image;         // the image file as the attempt found it
  uint64_t BackupTag = 0;  // the backup taken, not yet recorded
  bool BackupTaken = false;
  BackupSync BackupSynced;             // its sync, under way while the tools run
  std::optional<ScratchCopy> Scratch;  // where the tools write; it takes the output's name at commit
  int64_t Size = 0;                    // the measured output
};

// Runs the tools with the image marked busy and its lock released, so readers of the image and every
// other request go on; only a restore or removal of this image waits. The outcome is settled under the
// lock: commit, or roll-back of everything written.
base::Error TaskImage::Compress(std::stop_token stop, History* history) {
  Attempt attempt;
  {
    base::MutexLock lock(mu_);
    WaitUntilIdle();
    if (retired_) return errorRetired;
    if (Compressed()) return errorAlreadyCompressed;
    attempt.Option = option_;
    SetBusy(true);
  }
  const std::string format = img::DetectFileFormat(Path);
  base::Error err;
  if (!IsCompressible(format)) {
    err = errorFormatNotSupported;
  } else {
    attempt.Plan = PlanFor(attempt.Option);
    err = RunTools(attempt, format, std::move(stop), history);
  }
  base::MutexLock lock(mu_);
  if (!err) err = Commit(attempt, history);
  if (err) {
    RollBack(attempt);
    SetState(false, attempt.Size);
  }
  SetBusy(false);
  return err;
}

// Takes the backup, runs the compressor and measures its output. The backup is made durable while the
// tools run, and must be before anything relies on it: before the commit journals it and replaces the
// image, and before a roll-back removes it.
base::Error TaskImage::RunTools(Attempt& attempt, const std::string& imageFormat, std::stop_token stop,
                                History* history) const {
  const Plan& plan = attempt.Plan;
  auto [stamp, stampErr] = StampOf(Path);
  if (stampErr) return stampErr;
  attempt.Image = stamp;
  if (plan.Replacing) {
    if (history && !history->Usable()) return errorNoJournal;
    if (plan.DifferentFormat && Occupied(plan.Output) &&
        MayReplace(plan.Output, history) == ScratchCopy::Replace::Never) {
      return base::Error::New(plan.Output + " already exists");
    }
    auto [backup, err] = Backup();
    if (err) return err;
    attempt.BackupTag = backup.Tag;
    attempt.BackupTaken = true;
    attempt.BackupSynced = std::move(backup.Sync);
  }
  base::Error err = RunCompressor(attempt, imageFormat, std::move(stop));
  if (base::Error syncErr = attempt.BackupSynced.Wait(); !err) err = syncErr;
  return err;
}

// The tools write a scratch file next to the output (for a compression of the image into itself, a copy
// of the image), which takes the output's name only at commit: a failure or a killed process leaves every
// file that was there before untouched.
base::Error TaskImage::RunCompressor(Attempt& attempt, const std::string& imageFormat, std::stop_token stop) const {
  const Plan& plan = attempt.Plan;
  const Compressor compressor =
      ChooseCompressor(workspace_->Tools, attempt.Option ? attempt.Option->Format : "", imageFormat);
  if (!compressor) return errorFormatNotSupported;
  if (plan.Replacing && !plan.DifferentFormat) {
    auto [image, openErr] = platform::File::Open(Path);
    if (openErr) return openErr;
    auto [copy, err] = ScratchCopy::Create(image, Path);
    attempt.Scratch.emplace(std::move(copy));
    if (err) return err;
  } else {
    auto [empty, err] = ScratchCopy::CreateEmpty(plan.Output);
    attempt.Scratch.emplace(std::move(empty));
    if (err) return err;
  }
  const std::string& written = attempt.Scratch->Path();
  if (base::Error err = compressor(Path, written, std::move(stop))) return err;
  auto [size, sizeErr] = FileSize(written);
  if (sizeErr) return sizeErr;
  attempt.Size = size;
  if (size >= OriginalSize) return ErrorCompressLarger;
  return {};
}

// Lock held. An image that changed on disk while the tools ran is left as it now is: committing would
// overwrite or delete what someone else wrote. An output in place takes the image's mode, owner and
// group; with KeepDates every output takes its modification time. The undo is journaled before the
// image is replaced.
base::Error TaskImage::Commit(Attempt& attempt, History* history) {
  const Plan& plan = attempt.Plan;
  if (plan.Replacing) {
    auto [now, err] = StampOf(Path);
    if (err) return err;
    if (now != attempt.Image) return errorImageChanged;
  }
  FileLook look;
  if (plan.Replacing) {
    look.Mode = attempt.Image.Mode;
    look.Owner = {{attempt.Image.Uid, attempt.Image.Gid}};
  }
  if (attempt.Option && attempt.Option->KeepDates) look.ModTimeNs = attempt.Image.ModTimeNs;
  if (base::Error err = attempt.Scratch->Finish(look)) return err;
  if (plan.Replacing && history) {
    if (base::Error err = Journal(attempt, *history)) return err;
  }
  const ScratchCopy::Replace how =
      plan.DifferentFormat ? MayReplace(plan.Output, history) : ScratchCopy::Replace::Allowed;
  if (base::Error err = attempt.Scratch->Place(how)) {
    if (plan.Replacing && history) {
      history->Closed(BackupName(Path, attempt.BackupTag), JournalRecord::Event::Restored);
    }
    return err;
  }
  if (plan.Replacing) {
    // The untouched content now lies only in the backup.
    ++generation_;
    originalMode_ = static_cast<uint16_t>(attempt.Image.Mode);
    backupTag_ = attempt.BackupTag;
    attempt.BackupTaken = false;
  }
  option_ = std::move(attempt.Option);
  hasBackup_ = plan.Replacing;
  hasSibling_ = plan.DifferentFormat;
  SetState(true, attempt.Size);
  // The image was converted next to itself: the backup holds it. Failing to delete it loses nothing.
  if (plan.DifferentFormat) (void)RemoveFile(Path);
  return {};
}

// What a restart needs to undo the compression: where the untouched file goes, and which file at the
// output is the one this compression left (a rename keeps the scratch file's size and time).
base::Error TaskImage::Journal(const Attempt& attempt, History& history) const {
  auto [left, err] = StampOf(attempt.Scratch->Path());
  if (err) return err;
  HistoryEntry entry;
  entry.Backup = BackupName(Path, attempt.BackupTag);
  entry.ImagePath = Path;
  entry.OutputPath = attempt.Plan.Output;
  entry.OriginalSize = attempt.Image.Size;
  entry.OriginalMode = attempt.Image.Mode;
  entry.CompressedSize = left.Size;
  entry.CompressedModNs = left.ModTimeNs;
  return history.Compressed(std::move(entry));
}

// Lock held. Neither the image nor any file at the output was written, so dropping what the attempt
// made (its scratch file and its backup) is the whole roll-back.
void TaskImage::RollBack(const Attempt& attempt) const {
  if (attempt.BackupTaken) (void)RemoveFile(workspace_->Cache.BackupPath(BackupName(Path, attempt.BackupTag)));
}

}  // namespace task
