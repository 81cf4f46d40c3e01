#include <algorithm>
#include <unordered_set>

#include "cfg/cfg.h"
#include "log/log.h"
#include "platform/files.h"
#include "task/backup_file.h"
#include "task/cache_folder.h"
#include "task/cache_name.h"
#include "task/errors.h"
#include "task/image_files.h"
#include "task/task_manager.h"
#include "util/path.h"

namespace task {

namespace {

const char* const kNoSuchEntry = "no such entry";
const char* const kInTheList = "in the image list: restore or remove it there";
const char* const kInUse = "in use by an image in the list";

// A name the backup folder may hold: no separator and nothing that climbs out of the folder.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name.front() != '.' && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '=' || c == '.';
  });
}

std::vector<BackupFile> ListBackups() {
  auto [entries, err] = util::fs::ReadDir(BackupDir(), [](std::string_view, util::fs::EntryKind) { return true; });
  std::vector<BackupFile> files;
  for (const util::fs::DirEntry& entry : entries) {
    if (entry.statusError || entry.status.isDir) continue;
    files.push_back({entry.name, entry.status.info.size});
  }
  std::sort(files.begin(), files.end(), [](const BackupFile& a, const BackupFile& b) { return a.Name < b.Name; });
  return files;
}

}  // namespace

util::Error TaskManager::OpenHistory() {
  if (util::Error err = PrepareCache()) {
    logging::Error("[history] !!! compressions in place are off, as they could not be undone: %v", err);
    return {};
  }
  if (util::Error err = history_.Lock(cfg::CFG.CacheDir)) return err;
  if (util::Error err = history_.Open()) {
    logging::Error("[history] !!! compressions in place are off, as their undo could not outlive a restart: %v", err);
  }
  return {};
}

std::map<std::string, HistoryEntry> TaskManager::takeUpEarlier(std::map<std::string, util::FileInfo>& found) const {
  std::map<std::string, HistoryEntry> earlier;
  const std::vector<HistoryEntry> entries = history_.Entries();
  if (entries.empty()) return earlier;
  for (const HistoryEntry& entry : entries) {
    // A conversion in place left another file than the image, which no walk finds as the image.
    if (entry.outputPath != entry.imagePath) continue;
    const auto it = found.find(entry.imagePath);
    if (it == found.end() || it->second.size != entry.compressedSize ||
        it->second.mod_time_ns != entry.compressedModNs) {
      continue;
    }
    it->second.size = entry.originalSize;
    earlier.insert_or_assign(entry.imagePath, entry);
  }
  return earlier;
}

ImagePtr TaskManager::holderOfBackup(const HistoryEntry& entry) {
  ImagePtr image = GetImage(entry.imagePath);
  return image && image->Path == entry.imagePath && image->HeldBackup() == entry.backup ? image : nullptr;
}

std::function<bool(const std::string&)> TaskManager::listedBackups() {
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
  for (HistoryEntry& entry : history_.Entries()) {
    named.insert(entry.backup);
    if (!holderOfBackup(entry)) earlier.Entries.push_back(std::move(entry));
  }
  // A backup being taken right now belongs to an image in the list, as does one whose entry was lost.
  const auto listed = listedBackups();
  for (const BackupFile& file : ListBackups()) {
    earlier.BackupBytes += file.Size;
    if (!named.contains(file.Name) && !listed(file.Name)) earlier.Orphans.push_back(file);
  }
  return earlier;
}

std::map<std::string, std::string> TaskManager::RestoreEarlier(const std::vector<std::string>& backups, bool force) {
  std::map<std::string, std::string> refused;
  for (const std::string& backup : backups) {
    if (std::string why = restoreEarlier(backup, force); !why.empty()) refused[backup] = std::move(why);
  }
  return refused;
}

std::map<std::string, std::string> TaskManager::ForgetEarlier(const std::vector<std::string>& backups) {
  std::map<std::string, std::string> refused;
  for (const std::string& backup : backups) {
    if (std::string why = forgetEarlier(backup); !why.empty()) refused[backup] = std::move(why);
  }
  return refused;
}

// Like a restore in the list, the untouched file is copied next to the image and renamed over it, and
// the backup goes only once that succeeded. What stands where the image goes is judged last, right
// before it is replaced.
std::string TaskManager::restoreEarlier(const std::string& backup, bool force) {
  std::scoped_lock lock(earlierMu_);
  const std::optional<HistoryEntry> entry = history_.Find(backup);
  if (!entry) return kNoSuchEntry;
  if (const ImagePtr image = holderOfBackup(*entry)) {
    util::Error err = image->Restore(&history_);
    return err ? err.message() : "";
  }
  // The image in the list was compressed again: its own restore comes first.
  if (const ImagePtr image = GetImage(entry->imagePath); image && image->Snapshot().IsCompressed) return kInTheList;
  auto [scratch, copyErr] = CopyOfBackup(backup, entry->imagePath);
  if (copyErr) return copyErr.message();
  FileLook look;
  look.mode = entry->originalMode;
  if (auto [output, err] = StampOf(entry->outputPath); !err) look.owner = {{output.uid, output.gid}};
  if (util::Error err = scratch->Finish(look)) return err.message();
  const bool converted = entry->outputPath != entry->imagePath;
  const bool asLeft = OutputStillAsLeft(*entry);
  const bool occupied = Occupied(entry->imagePath);
  if (!force && converted && occupied) return NewerFileAt(entry->imagePath).message();
  if (!force && !asLeft) return errorChangedSinceCompressed.message();
  const bool keep = occupied && (converted || !asLeft);
  if (keep) {
    if (util::Error err = keepBeforeReplacing(entry->imagePath, *scratch)) return err.message();
  }
  const auto how = keep || !converted ? ScratchCopy::Replace::Allowed : ScratchCopy::Replace::Never;
  if (util::Error err = scratch->Place(how)) return err.message();
  // The output under another name than the image, unless someone changed it since; failing to delete it
  // loses nothing.
  if (converted && asLeft) (void)RemoveFile(entry->outputPath);
  if (util::Error err = RemoveFile(BackupFilePath(backup))) logging::Warn("[history] !!! %v", err);
  history_.Closed(backup, JournalRecord::Kind::Restored);
  logging::Info("[history] restored %v", entry->imagePath);
  return "";
}

util::Error TaskManager::keepBeforeReplacing(const std::string& path, const ScratchCopy& replacement) {
  auto [kept, stampErr] = StampOf(path);
  if (stampErr) return stampErr;
  auto [source, openErr] = util::fs::File::Open(path);
  if (openErr) return openErr;
  auto [tag, backupErr] = TakeBackup(path, source);
  if (backupErr) return backupErr;
  auto [left, leftErr] = StampOf(replacement.path());
  HistoryEntry entry;
  entry.backup = BackupName(path, tag);
  entry.imagePath = path;
  entry.outputPath = path;
  entry.originalSize = kept.size;
  entry.originalMode = kept.mode;
  entry.compressedSize = left.size;
  entry.compressedModNs = left.modTimeNs;
  util::Error err = leftErr ? leftErr : history_.Compressed(std::move(entry));
  if (err) (void)RemoveFile(BackupFilePath(BackupName(path, tag)));
  return err;
}

std::string TaskManager::forgetEarlier(const std::string& backup) {
  if (!IsPlainName(backup)) return kNoSuchEntry;
  std::scoped_lock lock(earlierMu_);
  const std::optional<HistoryEntry> entry = history_.Find(backup);
  if (entry && holderOfBackup(*entry)) return kInTheList;
  if (!entry && listedBackups()(backup)) return kInUse;
  if (util::Error err = RemoveFile(BackupFilePath(backup)); err && !util::fs::NotExist(BackupFilePath(backup))) {
    return err.message();
  }
  if (entry) history_.Closed(backup, JournalRecord::Kind::Forgotten);
  return "";
}

}  // namespace task
