#include <algorithm>
#include <unordered_set>

#include "cfg/cfg.h"
#include "log/log.h"
#include "task/cache_folder.h"
#include "task/cache_name.h"
#include "task/image_files.h"
#include "task/task_manager.h"
#include "util/fs.h"
#include "util/path.h"

namespace task {

namespace {

const char* const kNoSuchEntry = "no such entry";
const char* const kChanged = "changed since it was compressed";
const char* const kInTheList = "in the image list: restore or remove it there";
const char* const kInUse = "in use by an image in the list";

std::string BackupFilePath(const std::string& backup) { return util::path::SlashJoin({BackupDir(), backup}); }

// A name the backup folder may hold: no separator and nothing that climbs out of the folder.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name.front() != '.' && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '=' || c == '.';
  });
}

// The file at the entry's output is still the one its compression left.
bool StillAsLeft(const HistoryEntry& entry) {
  auto [stamp, err] = StampOf(entry.outputPath);
  return !err && stamp.size == entry.compressedSize && stamp.modTimeNs == entry.compressedModNs;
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
  if (util::Error err = PrepareCache()) return err;
  return history_.Open(cfg::CFG.CacheDir);
}

std::map<std::string, HistoryEntry> TaskManager::takeUpEarlier(std::map<std::string, util::FileInfo>& found) const {
  std::map<std::string, HistoryEntry> earlier;
  const std::vector<HistoryEntry> entries = history_.Entries();
  if (entries.empty()) return earlier;
  for (const HistoryEntry& entry : entries) {
    // A conversion in place left another file than the image, which no walk finds as the image.
    if (entry.outputPath != entry.imagePath) continue;
    const auto it = found.find(entry.imagePath);
    if (it == found.end() || it->second.size != entry.compressedSize || it->second.mod_time_ns != entry.compressedModNs) {
      continue;
    }
    it->second.size = entry.originalSize;
    earlier.emplace(entry.imagePath, entry);
  }
  return earlier;
}

ImagePtr TaskManager::holderOfBackup(const std::string& imagePath) {
  ImagePtr image = GetImage(imagePath);
  return image && image->Path == imagePath && image->HoldsBackup() ? image : nullptr;
}

EarlierCompressions TaskManager::Earlier() {
  EarlierCompressions earlier;
  std::unordered_set<std::string> named;
  for (HistoryEntry& entry : history_.Entries()) {
    named.insert(entry.backup);
    if (!holderOfBackup(entry.imagePath)) earlier.Entries.push_back(std::move(entry));
  }
  std::unordered_set<std::string> held;
  for (const BackupFile& file : ListBackups()) {
    earlier.BackupBytes += file.Size;
    if (named.contains(file.Name)) continue;
    // A backup being taken right now belongs to an image in the list, as does one whose entry was lost.
    if (held.empty()) {
      for (const ImagePtr& image : *Images()) held.insert(CacheName(image->Path));
    }
    if (!held.contains(file.Name)) earlier.Orphans.push_back(file);
  }
  return earlier;
}

std::map<std::string, std::string> TaskManager::RestoreEarlier(const std::vector<std::string>& backups) {
  std::map<std::string, std::string> refused;
  for (const std::string& backup : backups) {
    if (std::string why = restoreEarlier(backup); !why.empty()) refused[backup] = std::move(why);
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
// the backup goes only once that succeeded.
std::string TaskManager::restoreEarlier(const std::string& backup) {
  std::scoped_lock lock(earlierMu_);
  const std::optional<HistoryEntry> entry = history_.Find(backup);
  if (!entry) return kNoSuchEntry;
  if (const ImagePtr image = holderOfBackup(entry->imagePath)) {
    util::Error err = image->Restore(&history_);
    return err ? err.message() : "";
  }
  if (!StillAsLeft(*entry)) return kChanged;
  auto [scratch, copyErr] = ScratchCopy::Create(BackupFilePath(backup), entry->imagePath);
  if (copyErr) return copyErr.message();
  if (util::Error err = scratch.ReplaceTarget(entry->originalMode)) return err.message();
  // The output under another name than the image; failing to delete it loses nothing.
  if (entry->outputPath != entry->imagePath) (void)RemoveFile(entry->outputPath);
  if (util::Error err = RemoveFile(BackupFilePath(backup))) logging::Warn("[history] !!! %v", err);
  history_.Closed(backup, JournalRecord::Kind::Restored);
  logging::Info("[history] restored %v", entry->imagePath);
  return "";
}

std::string TaskManager::forgetEarlier(const std::string& backup) {
  if (!IsPlainName(backup)) return kNoSuchEntry;
  std::scoped_lock lock(earlierMu_);
  const std::optional<HistoryEntry> entry = history_.Find(backup);
  if (entry && holderOfBackup(entry->imagePath)) return kInTheList;
  if (!entry) {
    for (const ImagePtr& image : *Images()) {
      if (CacheName(image->Path) == backup) return kInUse;
    }
  }
  if (util::Error err = RemoveFile(BackupFilePath(backup)); err && !util::fs::NotExist(BackupFilePath(backup))) {
    return err.message();
  }
  if (entry) history_.Closed(backup, JournalRecord::Kind::Forgotten);
  return "";
}

}  // namespace task
