/*
 * Lets in-place compressions be undone after a restart: it opens the history, lists what the image
 * list does not show, and restores or forgets entries by backup name. Restoring and forgetting
 * hold earlierMu_ for each name and ask HolderOfBackup whether a listed image owns the backup; a
 * restore then goes through that image, a forget is refused. The backup file is deleted before its
 * entry is closed.
 */
#include <algorithm>
#include <unordered_set>

#include "log/log.h"
#include "platform/files.h"
#include "task/backup_file.h"
#include "task/cache_name.h"
#include "task/errors.h"
#include "task/image_files.h"
#include "task/task_manager.h"
#include "base/path.h"

namespace task {

namespace {

const char* const kNoSuchEntry = "no such entry";
const char* const kInTheList = "in the image list: restore or remove it there";
const char* const kInUse = "in use by an image in the list";

// A name the backup folder may hold: no separator and nothing that climbs out of the folder.
bool IsPlainName(const std::string& name) {
  // ForgetOneEarlier deletes by this name even without an entry, so "a/b" and ".." must fail here.
  // The cast is needed because isalnum is undefined for negative values.
  return !name.empty() && name.front() != '.' && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '=' || c == '.';
  });
}

std::vector<BackupFile> ListBackups(const CacheFolder& cache) {
  auto [entries, err] =
      platform::ReadDir(cache.BackupDir(), [](std::string_view, platform::EntryKind) { return true; });
  std::vector<BackupFile> files;
  for (const platform::DirEntry& entry : entries) {
    if (entry.StatusError || entry.Status.IsDir) continue;
    files.push_back({entry.Name, entry.Status.Info.Size});
  }
  std::sort(files.begin(), files.end(), [](const BackupFile& a, const BackupFile& b) { return a.Name < b.Name; });
  return files;
}

}  // namespace

// Returns an error for a failed lock alone; a folder that cannot be prepared or a history that
// cannot be opened is logged.
base::Error TaskManager::OpenHistory() {
  if (base::Error err = workspace_->Cache.Prepare()) {
    logging::Error("[history] !!! compressions in place are off, as they could not be undone: %v", err);
    return {};
  }
  if (base::Error err = history_.Lock(workspace_->Cache)) return err;
  if (base::Error err = history_.Open()) {
    logging::Error("[history] !!! compressions in place are off, as their undo could not outlive a restart: %v", err);
  }
  return {};
}

// Matches entries to found files by path, size and modification time, and writes the original size
// into each match: for an entry of 900 bytes compressed to 300, a file of 300 with the same time
// becomes 900, and one of 310 is left alone.
std::map<std::string, HistoryEntry> TakeUpEarlier(const std::vector<HistoryEntry>& entries,
                                                  std::map<std::string, platform::FileInfo>& found) {
  std::map<std::string, HistoryEntry> earlier;
  for (const HistoryEntry& entry : entries) {
    // A conversion in place left another file than the image, which no walk finds as the image.
    if (entry.OutputPath != entry.ImagePath) continue;
    const auto it = found.find(entry.ImagePath);
    if (it == found.end() || it->second.Size != entry.CompressedSize || it->second.ModTimeNs != entry.CompressedModNs) {
      continue;
    }
    it->second.Size = entry.OriginalSize;
    earlier.insert_or_assign(entry.ImagePath, entry);
  }
  return earlier;
}

ImagePtr TaskManager::HolderOfBackup(const HistoryEntry& entry) {
  // GetImage tries the entry as an ID first, so the path is compared too.
  ImagePtr image = GetImage(entry.ImagePath);
  return image && image->Path == entry.ImagePath && image->HeldBackup() == entry.Backup ? image : nullptr;
}

std::function<bool(const std::string&)> TaskManager::ListedBackups() {
  // Filled at the first question and shared by copies of the function. Once filled it is not
  // refreshed, so each operation needs a new one.
  auto stems = std::make_shared<std::unordered_set<std::string>>();
  return [this, stems](const std::string& name) {
    if (stems->empty()) {
      for (const ImagePtr& image : *Images()) {
        stems->insert(CacheName(image->Path));
        stems->insert(std::string(BackupStem(BackupName(image->Path, 1))));
      }
    }
    return stems->contains(std::string(BackupStem(name)));
  };
}

EarlierCompressions TaskManager::Earlier() {
  EarlierCompressions earlier;
  std::unordered_set<std::string> named;
  // Read before the folder: a backup whose entry is added in between looks unnamed, and the listed
  // check keeps it out of Orphans.
  for (HistoryEntry& entry : history_.Entries()) {
    named.insert(entry.Backup);
    if (!HolderOfBackup(entry)) earlier.Entries.push_back(std::move(entry));
  }
  // A backup being taken right now belongs to an image in the list, as does one whose entry was lost.
  const auto listed = ListedBackups();
  for (const BackupFile& file : ListBackups(workspace_->Cache)) {
    // Counts held backups too: 100 bytes held, 50 under other entries and 30 unnamed give 180.
    earlier.BackupBytes += file.Size;
    if (!named.contains(file.Name) && !listed(file.Name)) earlier.Orphans.push_back(file);
  }
  return earlier;
}

std::map<std::string, std::string> TaskManager::RestoreEarlier(const std::vector<std::string>& backups, bool force) {
  std::map<std::string, std::string> refused;
  for (const std::string& backup : backups) {
    if (std::string why = RestoreOneEarlier(backup, force); !why.empty()) refused[backup] = std::move(why);
  }
  return refused;
}

std::map<std::string, std::string> TaskManager::ForgetEarlier(const std::vector<std::string>& backups) {
  std::map<std::string, std::string> refused;
  for (const std::string& backup : backups) {
    if (std::string why = ForgetOneEarlier(backup); !why.empty()) refused[backup] = std::move(why);
  }
  return refused;
}

// Like a restore in the list, the untouched file is copied next to the image and renamed over it, and
// the backup goes only once that succeeded. What stands where the image goes is judged last, right
// before it is replaced.
std::string TaskManager::RestoreOneEarlier(const std::string& backup, bool force) {
  base::MutexLock lock(earlierMu_);
  const std::optional<HistoryEntry> entry = history_.Find(backup);
  if (!entry) return kNoSuchEntry;
  if (const ImagePtr image = HolderOfBackup(*entry)) {
    base::Error err = image->Restore(&history_);
    return err ? err.Message() : "";
  }
  // The image in the list was compressed again: its own restore comes first.
  if (const ImagePtr image = GetImage(entry->ImagePath); image && image->Snapshot().IsCompressed) return kInTheList;
  auto [scratch, copyErr] = CopyOfBackup(workspace_->Cache, backup, entry->ImagePath);
  if (copyErr) return copyErr.Message();
  FileLook look;
  look.Mode = entry->OriginalMode;
  if (auto [output, err] = StampOf(entry->OutputPath); !err) look.Owner = {{output.Uid, output.Gid}};
  if (base::Error err = scratch->Finish(look)) return err.Message();
  const bool converted = entry->OutputPath != entry->ImagePath;
  const bool asLeft = OutputStillAsLeft(*entry);
  const bool occupied = Occupied(entry->ImagePath);
  if (!force && converted && occupied) return NewerFileAt(entry->ImagePath).Message();
  if (!force && !asLeft) return errorChangedSinceCompressed.Message();
  // Under force, a file other than the recorded output gets a backup of its own before it is
  // overwritten. An unchanged in-place output needs none, as its original is what is being
  // restored.
  const bool keep = occupied && (converted || !asLeft);
  if (keep) {
    if (base::Error err = KeepBeforeReplacing(entry->ImagePath, *scratch)) return err.Message();
  }
  // A converted image's path that looked free gets Never, so that a file appearing there since the
  // check is not overwritten.
  const auto how = keep || !converted ? ScratchCopy::Replace::Allowed : ScratchCopy::Replace::Never;
  if (base::Error err = scratch->Place(how)) return err.Message();
  // The output under another name than the image, unless someone changed it since; failing to delete it
  // loses nothing.
  if (converted && asLeft) (void)RemoveFile(entry->OutputPath);
  if (base::Error err = RemoveFile(workspace_->Cache.BackupPath(backup))) logging::Warn("[history] !!! %v", err);
  history_.Closed(backup, JournalRecord::Event::Restored);
  logging::Info("[history] restored %v", entry->ImagePath);
  return "";
}

// Makes a forced restore undoable: the entry treats the replacement as the compression of the file
// it replaces. With 500 bytes in place and 900 coming in, OriginalSize is 500 and CompressedSize
// 900.
base::Error TaskManager::KeepBeforeReplacing(const std::string& path, const ScratchCopy& replacement) {
  auto [kept, stampErr] = StampOf(path);
  if (stampErr) return stampErr;
  auto [source, openErr] = platform::File::Open(path);
  if (openErr) return openErr;
  auto [tag, backupErr] = TakeBackup(workspace_->Cache, path, source);
  if (backupErr) return backupErr;
  // A rename keeps size and modification time, so the scratch file already has the stamp the
  // placed file will show.
  auto [left, leftErr] = StampOf(replacement.Path());
  HistoryEntry entry;
  entry.Backup = BackupName(path, tag);
  entry.ImagePath = path;
  entry.OutputPath = path;
  entry.OriginalSize = kept.Size;
  entry.OriginalMode = kept.Mode;
  entry.CompressedSize = left.Size;
  entry.CompressedModNs = left.ModTimeNs;
  base::Error err = leftErr ? leftErr : history_.Compressed(std::move(entry));
  // Without an entry this backup would be an orphan; the error also stops the caller before it
  // replaces anything.
  if (err) (void)RemoveFile(workspace_->Cache.BackupPath(BackupName(path, tag)));
  return err;
}

std::string TaskManager::ForgetOneEarlier(const std::string& backup) {
  if (!IsPlainName(backup)) return kNoSuchEntry;
  base::MutexLock lock(earlierMu_);
  const std::optional<HistoryEntry> entry = history_.Find(backup);
  if (entry && HolderOfBackup(*entry)) return kInTheList;
  // A compression under way may have taken this backup and not yet written its entry.
  if (!entry && ListedBackups()(backup)) return kInUse;
  // A file already gone counts as deleted. Any other failure returns with the entry still open, so
  // it can be tried again.
  if (base::Error err = RemoveFile(workspace_->Cache.BackupPath(backup));
      err && !platform::NotExist(workspace_->Cache.BackupPath(backup))) {
    return err.Message();
  }
  if (entry) history_.Closed(backup, JournalRecord::Event::Forgotten);
  return "";
}

}  // namespace task
