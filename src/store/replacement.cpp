#include "store/replacement.h"

#include "base/path.h"
#include "store/cache_name.h"
#include "store/errors.h"
#include "store/undo_store.h"

namespace store {

Replacement::Replacement(Replacement&& other) noexcept
    : store_(other.store_),
      plan_(std::move(other.plan_)),
      image_(other.image_),
      backup_(std::exchange(other.backup_, "")),
      backupSync_(std::move(other.backupSync_)),
      scratch_(std::move(other.scratch_)) {
  other.scratch_.reset();
}

// The backup goes only after its sync: a file still open cannot be deleted on every system.
Replacement::~Replacement() {
  if (backup_.empty()) return;
  (void)backupSync_.Wait();  // removed either way
  (void)platform::RemoveFile(store_->Cache().BackupPath(backup_));
}

base::Error Replacement::Begin() {
  auto [stamp, stampErr] = platform::StampOf(plan_.Image);
  if (stampErr) return stampErr;
  image_ = stamp;
  // An output folder that does not exist yet is made, with its missing parents, as the user's own.
  if (!plan_.InPlace) {
    if (base::Error err = platform::MkdirAll(base::DirName(plan_.Output), 0777)) return err;
  }
  const bool intoItself = plan_.InPlace && !plan_.Converted;
  if (!intoItself && platform::Occupied(plan_.Output) && !OwnOutputStands()) return AlreadyExists(plan_.Output);
  if (plan_.InPlace) {
    if (!store_->JournalUsable()) return ErrorNoJournal;
    if (base::Error err = TakeBackup()) return err;
  }
  return MakeScratch();
}

bool Replacement::OwnOutputStands() const {
  const std::optional<JournalEntry> left = store_->journal_.LeftAt(plan_.Output);
  return left && left->ImagePath == plan_.Image;
}

base::Error Replacement::TakeBackup() {
  auto [source, openErr] = platform::File::Open(plan_.Image);
  if (openErr) return openErr;
  auto [started, err] = StartBackup(store_->Cache(), plan_.Image, source);
  if (err) return err;
  backup_ = BackupName(plan_.Image, started.Tag);
  backupSync_ = std::move(started.Sync);
  return {};
}

base::Error Replacement::MakeScratch() {
  if (plan_.InPlace && !plan_.Converted) {
    auto [image, openErr] = platform::File::Open(plan_.Image);
    if (openErr) return openErr;
    auto [copy, err] = ScratchCopy::Create(store_->scratch_, image, plan_.Image);
    scratch_.emplace(std::move(copy));
    return err;
  }
  auto [empty, err] = ScratchCopy::CreateEmpty(store_->scratch_, plan_.Output);
  scratch_.emplace(std::move(empty));
  return err;
}

base::Error Replacement::AwaitBackup() { return backupSync_.Wait(); }

FileLook Replacement::OutputLook() const {
  FileLook look;
  if (plan_.InPlace) {
    look.Mode = image_.Mode;
    look.Owner = {{image_.Uid, image_.Gid}};
  }
  if (plan_.KeepDates) look.ModTimeNs = image_.ModTimeNs;
  return look;
}

// The entry names the file at the output by the scratch file's size and time, which the rename keeps.
std::pair<JournalEntry, base::Error> Replacement::Commit() {
  if (base::Error err = AwaitBackup()) return {{}, err};
  if (plan_.InPlace) {
    auto [now, err] = platform::StampOf(plan_.Image);
    if (err) return {{}, err};
    if (now != image_) return {{}, ErrorImageChanged};
  }
  if (base::Error err = scratch_->Finish(OutputLook())) return {{}, err};
  auto [left, leftErr] = platform::StampOf(scratch_->Path());
  if (leftErr) return {{}, leftErr};
  JournalEntry entry = MakeEntry(backup_, plan_.Image, plan_.Output, image_, left);
  const bool mayReplace = (plan_.InPlace && !plan_.Converted) || OwnOutputStands();
  if (plan_.InPlace) {
    if (base::Error err = store_->journal_.RecordCompressed(entry)) return {{}, err};
  } else if (store_->JournalUsable()) {
    // Not knowing the output as zorv's after a restart only makes a later compression there refuse it.
    (void)store_->journal_.RecordCompressed(entry);
  }
  if (base::Error err = scratch_->Place(mayReplace ? ScratchCopy::Replace::Allowed : ScratchCopy::Replace::Never)) {
    store_->journal_.RecordClosed(KeyOf(entry), JournalRecord::Event::Restored);
    return {{}, err};
  }
  // From here the backup holds the only copy of the untouched image.
  backup_.clear();
  // The image was converted next to itself: the backup holds it. Failing to delete it loses nothing.
  if (plan_.Converted) (void)platform::RemoveFile(plan_.Image);
  return {std::move(entry), {}};
}

}  // namespace store
