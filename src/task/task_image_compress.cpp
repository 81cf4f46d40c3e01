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
    std::function<util::Error(const std::string& input, const std::string& output, std::stop_token stop)>;

template <class Tool>
Compressor Wrap(Tool tool) {
  return [tool](const std::string& input, const std::string& output, std::stop_token stop) {
    return tool(input, output, std::move(stop)).second;
  };
}

// The compressor for the option's format, or for the image's own format when the option keeps it; null
// for an unknown option format.
Compressor ChooseCompressor(const std::string& optionFormat, const std::string& imageFormat) {
  if (optionFormat == kWebpLossless || optionFormat == kWebpLossy) {
    const bool lossless = optionFormat == kWebpLossless;
    return [lossless](const std::string& input, const std::string& output, std::stop_token stop) {
      return img::CompressWebp(input, output, lossless, std::move(stop)).second;
    };
  }
  if (!optionFormat.empty()) return nullptr;
  if (imageFormat == "gif") return Wrap(img::Gifsicle);
  if (imageFormat == "jpg") return Wrap(img::Cjpeg);
  return Wrap(img::CompressPng);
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
  std::shared_ptr<const Option> option;
  Plan plan;
  FileStamp image;         // the image file as the attempt found it
  uint64_t backupTag = 0;  // the backup taken, not yet recorded
  bool backupTaken = false;
  std::optional<ScratchCopy> scratch;  // where the tools write; it takes the output's name at commit
  int64_t size = 0;                    // the measured output
};

// Runs the tools with the image marked busy and its lock released, so readers of the image and every
// other request go on; only a restore or removal of this image waits. The outcome is settled under the
// lock: commit, or roll-back of everything written.
util::Error TaskImage::Compress(std::stop_token stop, History* history) {
  Attempt attempt;
  {
    std::unique_lock lock(mu_);
    waitUntilIdle(lock);
    if (retired_) return errorRetired;
    if (compressed()) return errorAlreadyCompressed;
    attempt.option = option_;
    setBusy(true);
  }
  const std::string format = img::DetectFileFormat(Path);
  util::Error err;
  if (!IsCompressible(format)) {
    err = errorFormatNotSupported;
  } else {
    attempt.plan = planFor(attempt.option);
    err = runTools(attempt, format, std::move(stop), history);
  }
  std::scoped_lock lock(mu_);
  if (!err) err = commit(attempt, history);
  if (err) {
    rollBack(attempt);
    setState(false, attempt.size);
  }
  setBusy(false);
  return err;
}

// Takes the backup, runs the compressor and measures its output. The tools write a scratch file next to
// the output (for a compression of the image into itself, a copy of the image), which takes the output's
// name only at commit: a failure or a killed process leaves every file that was there before untouched.
util::Error TaskImage::runTools(Attempt& attempt, const std::string& imageFormat, std::stop_token stop,
                                History* history) const {
  const Plan& plan = attempt.plan;
  auto [stamp, stampErr] = StampOf(Path);
  if (stampErr) return stampErr;
  attempt.image = stamp;
  if (plan.replacing) {
    if (history && !history->Usable()) return errorNoJournal;
    if (plan.differentFormat && Occupied(plan.output) &&
        MayReplace(plan.output, history) == ScratchCopy::Replace::Never) {
      return util::Error::New(plan.output + " already exists");
    }
    auto [tag, err] = backup();
    if (err) return err;
    attempt.backupTag = tag;
    attempt.backupTaken = true;
  }
  const Compressor compressor = ChooseCompressor(attempt.option ? attempt.option->Format : "", imageFormat);
  if (!compressor) return errorFormatNotSupported;
  if (plan.replacing && !plan.differentFormat) {
    auto [image, openErr] = util::fs::File::Open(Path);
    if (openErr) return openErr;
    auto [copy, err] = ScratchCopy::Create(image, Path);
    attempt.scratch.emplace(std::move(copy));
    if (err) return err;
  } else {
    auto [empty, err] = ScratchCopy::CreateEmpty(plan.output);
    attempt.scratch.emplace(std::move(empty));
    if (err) return err;
  }
  const std::string& written = attempt.scratch->path();
  if (util::Error err = compressor(Path, written, std::move(stop))) return err;
  auto [size, sizeErr] = FileSize(written);
  if (sizeErr) return sizeErr;
  attempt.size = size;
  if (size >= OriginalSize) return ErrorCompressLarger;
  return {};
}

// Lock held. An image that changed on disk while the tools ran is left as it now is: committing would
// overwrite or delete what someone else wrote. An output in place takes the image's mode, owner and
// group; with KeepDates every output takes its modification time. The undo is journaled before the
// image is replaced.
util::Error TaskImage::commit(Attempt& attempt, History* history) {
  const Plan& plan = attempt.plan;
  if (plan.replacing) {
    auto [now, err] = StampOf(Path);
    if (err) return err;
    if (now != attempt.image) return errorImageChanged;
  }
  FileLook look;
  if (plan.replacing) {
    look.mode = attempt.image.mode;
    look.owner = {{attempt.image.uid, attempt.image.gid}};
  }
  if (attempt.option && attempt.option->KeepDates) look.modTimeNs = attempt.image.modTimeNs;
  if (util::Error err = attempt.scratch->Finish(look)) return err;
  if (plan.replacing && history) {
    if (util::Error err = journal(attempt, *history)) return err;
  }
  const ScratchCopy::Replace how =
      plan.differentFormat ? MayReplace(plan.output, history) : ScratchCopy::Replace::Allowed;
  if (util::Error err = attempt.scratch->Place(how)) {
    if (plan.replacing && history) {
      history->Closed(BackupName(Path, attempt.backupTag), JournalRecord::Kind::Restored);
    }
    return err;
  }
  if (plan.replacing) {
    // The untouched content now lies only in the backup.
    ++generation_;
    originalMode_ = static_cast<uint16_t>(attempt.image.mode);
    backupTag_ = attempt.backupTag;
    attempt.backupTaken = false;
  }
  option_ = std::move(attempt.option);
  hasBackup_ = plan.replacing;
  hasSibling_ = plan.differentFormat;
  setState(true, attempt.size);
  // The image was converted next to itself: the backup holds it. Failing to delete it loses nothing.
  if (plan.differentFormat) (void)RemoveFile(Path);
  return {};
}

// What a restart needs to undo the compression: where the untouched file goes, and which file at the
// output is the one this compression left (a rename keeps the scratch file's size and time).
util::Error TaskImage::journal(const Attempt& attempt, History& history) const {
  auto [left, err] = StampOf(attempt.scratch->path());
  if (err) return err;
  HistoryEntry entry;
  entry.backup = BackupName(Path, attempt.backupTag);
  entry.imagePath = Path;
  entry.outputPath = attempt.plan.output;
  entry.originalSize = attempt.image.size;
  entry.originalMode = attempt.image.mode;
  entry.compressedSize = left.size;
  entry.compressedModNs = left.modTimeNs;
  return history.Compressed(std::move(entry));
}

// Lock held. Neither the image nor any file at the output was written, so dropping what the attempt
// made (its scratch file and its backup) is the whole roll-back.
void TaskImage::rollBack(const Attempt& attempt) const {
  if (attempt.backupTaken) (void)RemoveFile(BackupFilePath(BackupName(Path, attempt.backupTag)));
}

}  // namespace task
