#include <functional>
#include <optional>

#include "img/compress.h"
#include "img/format.h"
#include "task/cache_name.h"
#include "task/errors.h"
#include "task/image_files.h"
#include "task/private_errors.h"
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

}  // namespace

// One compression's state while its tools run, outside the image's lock.
struct TaskImage::Attempt {
  std::shared_ptr<const Option> option;
  Plan plan;
  FileStamp image;                    // the image file as the attempt found it, for an in-place commit
  bool backupTaken = false;           // the untouched file lies in the cache, not yet recorded
  std::optional<ScratchCopy> scratch;  // the copy the tools rewrite in place of the image
  int64_t size = 0;                   // the measured output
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
    err = runTools(attempt, format, std::move(stop));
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

// Takes the backup, runs the compressor and measures its output. A compression of the image into itself
// writes a copy next to it that replaces the image only at commit, so a failure or a killed process
// leaves the image untouched.
util::Error TaskImage::runTools(Attempt& attempt, const std::string& imageFormat, std::stop_token stop) const {
  const Plan& plan = attempt.plan;
  if (plan.replacing) {
    auto [stamp, stampErr] = StampOf(Path);
    if (stampErr) return stampErr;
    attempt.image = stamp;
    if (util::Error err = backup()) return err;
    attempt.backupTaken = true;
  }
  const Compressor compressor = ChooseCompressor(attempt.option ? attempt.option->Format : "", imageFormat);
  if (!compressor) return errorFormatNotSupported;
  if (plan.replacing && !plan.differentFormat) {
    auto [copy, err] = ScratchCopy::Create(Path, Path);
    if (err) return err;
    attempt.scratch.emplace(std::move(copy));
  }
  const std::string& written = attempt.scratch ? attempt.scratch->path() : plan.output;
  if (util::Error err = compressor(Path, written, std::move(stop))) return err;
  auto [size, sizeErr] = FileSize(written);
  if (sizeErr) return sizeErr;
  attempt.size = size;
  if (size >= OriginalSize) return ErrorCompressLarger;
  return {};
}

// Lock held. An image that changed on disk while the tools ran is left as it now is: committing would
// overwrite or delete what someone else wrote. The undo is journaled before the image is replaced.
util::Error TaskImage::commit(Attempt& attempt, History* history) {
  const Plan& plan = attempt.plan;
  if (plan.replacing) {
    auto [now, err] = StampOf(Path);
    if (err) return err;
    if (now != attempt.image) return errorImageChanged;
    if (history) {
      if (util::Error journalErr = journal(attempt, *history)) return journalErr;
    }
    if (attempt.scratch) {
      if (util::Error replaceErr = attempt.scratch->ReplaceTarget(attempt.image.mode)) {
        if (history) history->Closed(CacheName(Path), JournalRecord::Kind::Restored);
        return replaceErr;
      }
    }
    // The untouched content now lies only in the backup.
    ++generation_;
    originalMode_ = static_cast<uint16_t>(attempt.image.mode);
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
// output is the one this compression left.
util::Error TaskImage::journal(const Attempt& attempt, History& history) const {
  auto [left, err] = StampOf(attempt.scratch ? attempt.scratch->path() : attempt.plan.output);
  if (err) return err;
  HistoryEntry entry;
  entry.backup = CacheName(Path);
  entry.imagePath = Path;
  entry.outputPath = attempt.plan.output;
  entry.originalSize = attempt.image.size;
  entry.originalMode = attempt.image.mode;
  entry.compressedSize = left.size;
  entry.compressedModNs = left.modTimeNs;
  return history.Compressed(std::move(entry));
}

// Lock held. The image file itself was never written, so dropping what the attempt made is the whole
// roll-back; an output in another folder stays, as the tool left it.
void TaskImage::rollBack(const Attempt& attempt) const {
  if (attempt.backupTaken) (void)RemoveFile(backupPath());
  if (attempt.plan.differentFormat) (void)RemoveFile(attempt.plan.output);
}

}  // namespace task
