#pragma once

#include <optional>
#include <string>
#include <utility>

#include "base/error.h"
#include "platform/files.h"
#include "store/backup.h"
#include "store/journal_entry.h"
#include "store/scratch_copy.h"

namespace store {

class UndoStore;

// What a compression writes, as the task decides it from the image's path and its option.
struct ReplacementPlan {
  std::string Image;       // the image file
  std::string Output;      // where the compressed file goes
  bool InPlace = false;    // into the image's own folder: the image or a sibling of it is written
  bool Converted = false;  // in place under another name than the image's, which goes once the output is there
  bool KeepDates = false;  // the output takes the image's modification time
};

// One compression's files from its start to its commit. The tools write the scratch file, which takes the
// output's name only at Commit: until then nothing that was there before was touched, and a replacement
// that goes uncommitted removes everything it made (its scratch file, and its backup once that is synced).
// A compression in place gets a backup of its own, written whole before the tools start and made durable
// while they run, and is journaled before the image is replaced. Used by one thread at a time.
class Replacement {
 public:
  Replacement(Replacement&& other) noexcept;
  Replacement& operator=(Replacement&&) = delete;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement();

  // Where the tools write: a copy of the image for a compression of the image into itself, else an empty
  // file beside the output.
  const std::string& ScratchPath() const { return scratch_->Path(); }
  // Waits until the backup is durable; its failure is the compression's. Nothing to wait for elsewhere.
  [[nodiscard]] base::Error AwaitBackup();
  // Puts the output in place. An image that changed on disk since Begin is left as it now is
  // (ErrorImageChanged); a file standing at an output beside or elsewhere is replaced only when it is
  // zorv's own earlier output of this image, as it was written (else "OUTPUT already exists"). The output
  // takes the image's mode, owner and group when in place, and the image's modification time when the
  // plan keeps dates; the undo is journaled before the image is replaced (an output elsewhere is
  // journaled where the journal can be written, so that it is known as zorv's after a restart); a
  // converted image is deleted once its output stands. Returns what undoes it: an entry naming the
  // backup, or one without a backup for an output into another folder.
  [[nodiscard]] std::pair<JournalEntry, base::Error> Commit();

 private:
  friend class UndoStore;
  Replacement(UndoStore& store, ReplacementPlan plan) : store_(&store), plan_(std::move(plan)) {}
  [[nodiscard]] base::Error Begin();
  // True when what stands at the output is zorv's own earlier output of this image, as it was written.
  bool OwnOutputStands() const;
  [[nodiscard]] base::Error TakeBackup();
  [[nodiscard]] base::Error MakeScratch();
  FileLook OutputLook() const;

  UndoStore* store_;
  ReplacementPlan plan_;
  platform::FileStamp image_;  // the image as the replacement found it
  std::string backup_;         // the backup's name while it is this replacement's to remove
  BackupSync backupSync_;
  std::optional<ScratchCopy> scratch_;
};

}  // namespace store
