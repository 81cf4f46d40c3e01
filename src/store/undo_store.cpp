/*
 * Keeps compressions in place undoable by tying one cache folder's lock, journal, backups and
 * scratch record together. Open has to run first, as it takes the lock and reads the journal that
 * the other calls work with. A restore then passes through PrepareRestore, Place and Finish, and
 * an error at one step ends it before the next.
 */
#include "store/undo_store.h"

#include <algorithm>
#include <cctype>

#include "base/format.h"
#include "store/errors.h"
#include "store/recovery.h"

namespace store {

namespace {

// A name the backup folder may hold: no separator and nothing that climbs out of the folder.
bool IsPlainName(const std::string& name) {
  // The first test refuses "..", and as '/' is not among the allowed characters, "a/b" fails too.
  // The cast matters because isalnum is undefined for a negative char.
  return !name.empty() && name.front() != '.' && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '=' || c == '.';
  });
}

}  // namespace

// cache_ is given the member notify_, as the parameter has been moved from by then; this relies on
// notify_ being declared before cache_.
UndoStore::UndoStore(std::string cacheDir, Notify notify)
    : notify_(std::move(notify)), cache_(std::move(cacheDir), notify_) {}

void UndoStore::Tell(Severity severity, const std::string& message) const {
  if (notify_) notify_(severity, message);
}

base::Error UndoStore::Open() {
  if (base::Error err = cache_.Prepare()) {
    Tell(Severity::Error,
         base::Format("[history] !!! compressions in place are off, as they could not be undone: %v", err));
    return {};
  }
  // The lock comes before the scratch record, whose Open deletes every folder still recorded;
  // without it, those could belong to a process still running.
  if (base::Error err = lock_.Take(cache_)) return err;
  if (base::Error err = scratch_.Open(cache_, notify_)) {
    Tell(Severity::Error, base::Format("[task] !!! scratch files of a killed process cannot be found: %v", err));
  }
  if (base::Error err = journal_.Open(cache_, notify_)) {
    Tell(Severity::Error,
         base::Format("[history] !!! compressions in place are off, as their undo could not outlive a restart: %v",
                      err));
    return {};
  }
  RecoverAfterCrash(cache_, journal_, notify_);
  return {};
}

std::pair<std::optional<Replacement>, base::Error> UndoStore::BeginReplacement(ReplacementPlan plan) {
  std::pair<std::optional<Replacement>, base::Error> begun;
  Replacement& replacement = begun.first.emplace(Replacement(*this, std::move(plan)));
  // A failed start removes what it made when the replacement goes.
  if (base::Error err = replacement.Begin()) return {std::nullopt, err};
  return begun;
}

std::pair<std::optional<PendingRestore>, base::Error> UndoStore::PrepareRestore(JournalEntry entry) {
  std::pair<std::optional<PendingRestore>, base::Error> prepared;
  PendingRestore& pending = prepared.first.emplace(PendingRestore(*this, std::move(entry)));
  const JournalEntry& e = pending.entry_;
  // An entry without a backup is handed back with no copy in it, and that is no error.
  if (e.Backup.empty()) return prepared;
  auto [copy, copyErr] = CopyOfBackup(cache_, scratch_, e.Backup, e.ImagePath);
  if (copyErr) return {std::nullopt, copyErr};
  // The output was given the image's owner and group; the original takes them back from it, and its own
  // dates, where the journal knows them.
  FileLook look;
  look.Mode = e.OriginalMode;
  // Zero stands for a date not known. An access time is used only along with a modification time,
  // so 0 and 5 set neither.
  if (e.OriginalModNs != 0) {
    look.ModTimeNs = e.OriginalModNs;
    if (e.OriginalAccessNs != 0) look.AccessTimeNs = e.OriginalAccessNs;
  }
  // When the output cannot be examined, Owner stays unset and the restore goes on.
  if (auto [output, err] = platform::StampOf(e.OutputPath); !err) look.Owner = {{output.Uid, output.Gid}};
  if (base::Error err = copy->Finish(look)) return {std::nullopt, err};
  pending.copy_.emplace(std::move(*copy));
  return prepared;
}

base::Error UndoStore::Restore(JournalEntry entry, bool force) {
  auto [pending, err] = PrepareRestore(std::move(entry));
  if (err) return err;
  if (base::Error placeErr = pending->Place(force)) return placeErr;
  pending->Finish();
  return {};
}

base::Error UndoStore::Forget(const std::string& backup) {
  if (!IsPlainName(backup)) return ErrorNoSuchEntry;
  const std::optional<JournalEntry> entry = journal_.Find(backup);
  const std::string path = cache_.BackupPath(backup);
  // A backup that is already gone counts as removed, so its entry can still be closed. Any other
  // failure returns before the journal is touched, which leaves the entry for another try.
  if (base::Error err = platform::RemoveFile(path); err && !platform::NotExist(path)) return err;
  if (entry) journal_.RecordClosed(backup, JournalRecord::Event::Forgotten);
  return {};
}

}  // namespace store
