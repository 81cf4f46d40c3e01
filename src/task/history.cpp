#include "task/history.h"

#include <chrono>

#include "log/log.h"
#include "task/cache_name.h"
#include "task/errors.h"
#include "task/image_files.h"
#include "base/path.h"

namespace task {

namespace {

// A journal is rewritten once it holds this many times more lines than live entries (and a few more).
constexpr std::size_t kCompactFactor = 4;
constexpr std::size_t kCompactSlack = 64;

// The journal's whole lines; a last line without its line feed was cut short by a crash and is left out.
std::vector<std::string_view> WholeLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A holder's text is a few words; anything longer was not written by a zorv.
constexpr std::size_t kLongestHolder = 256;

std::string LockPath(const CacheFolder& cache) { return base::JoinPath({cache.Root(), "lock"}); }
std::string JournalPath(const CacheFolder& cache) { return base::JoinPath({cache.Root(), "journal"}); }

// What the journal's text holds: the live entries by backup name, and its number of whole lines.
struct Records {
  std::map<std::string, HistoryEntry> Live;
  std::size_t Lines = 0;
};

Records ReadRecords(std::string_view text, const std::string& journalPath, const std::string& backupDir) {
  Records records;
  const std::vector<std::string_view> lines = WholeLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto number = static_cast<int64_t>(i + 1);
    std::optional<JournalRecord> record = DecodeRecord(lines[i]);
    if (!record) {
      logging::Warn("[history] !!! %s line %d is damaged: skipped", journalPath, number);
    } else if (record->Kind != JournalRecord::Event::Compressed) {
      records.Live.erase(record->Entry.Backup);
    } else if (!IsSoundEntry(record->Entry)) {
      logging::Warn("[history] !!! %s line %d names files zorv never makes: skipped", journalPath, number);
    } else {
      records.Live.insert_or_assign(record->Entry.Backup, std::move(record->Entry));
    }
  }
  records.Lines = lines.size();
  std::erase_if(records.Live, [&backupDir](const auto& entry) {
    if (!platform::Lstat(base::SlashJoin({backupDir, entry.first})).second) return false;
    logging::Warn("[history] !!! %s: its backup %s is gone: skipped", entry.second.ImagePath, entry.first);
    return true;
  });
  return records;
}

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

base::Error History::Lock(const CacheFolder& cache) {
  base::MutexLock lock(mu_);
  auto [lockFile, lockErr] = platform::File::Lock(LockPath(cache), 0600);
  if (lockErr) return lockErr.Is(platform::ErrorLockHeld) ? ErrorCacheInUse : lockErr;
  if (base::Error err = lockFile.CheckPrivate()) return err;
  if (base::Error err = lockFile.Truncate(0)) return err;
  lock_ = std::move(lockFile);
  journalPath_ = JournalPath(cache);
  backupDir_ = cache.BackupDir();
  return {};
}

base::Error History::SayHolder(std::string_view who) {
  base::MutexLock lock(mu_);
  return lock_.Write(who);
}

// Read as everything in the cache folder: no link followed, only a file of this user's.
std::string CacheHolder(const CacheFolder& cache) {
  auto [file, openErr] = platform::File::OpenPrivate(LockPath(cache));
  if (openErr) return "";
  std::string text(kLongestHolder + 1, '\0');
  auto [size, readErr] = file.Read(text.data(), text.size());
  if (readErr || size > kLongestHolder) return "";
  text.resize(size);
  return text;
}

base::Error History::Open() {
  base::MutexLock lock(mu_);
  auto [journal, openErr] = platform::File::OpenForAppend(journalPath_, 0600);
  if (openErr) return openErr;
  if (base::Error err = journal.CheckPrivate()) return err;
  auto [reader, readerErr] = platform::File::OpenPrivate(journalPath_);
  if (readerErr) return readerErr;
  auto [text, readErr] = reader.ReadAll();
  if (readErr) return readErr;
  Records records = ReadRecords(text, journalPath_, backupDir_);
  entries_ = std::move(records.Live);
  lines_ = records.Lines;
  journal_ = std::move(journal);
  size_ = static_cast<int64_t>(text.size());
  open_ = true;
  // Appending behind a line cut short would spoil the next record too: the journal is rewritten instead.
  if (!text.empty() && text.back() != '\n') {
    logging::Warn("[history] !!! %s ends in a line cut short: skipped", journalPath_);
    Compact();
  } else {
    CompactIfLarge();
  }
  return {};
}

bool History::Usable() const {
  base::MutexLock lock(mu_);
  return open_;
}

base::Error History::Compressed(HistoryEntry entry) {
  base::MutexLock lock(mu_);
  if (!open_) return errorNoJournal;
  entry.TimeNs = NowNs();
  if (base::Error err = Append({JournalRecord::Event::Compressed, entry})) return err;
  entries_.insert_or_assign(entry.Backup, std::move(entry));
  return {};
}

void History::Closed(const std::string& backup, JournalRecord::Event how) {
  base::MutexLock lock(mu_);
  if (!open_) return;
  JournalRecord record{how, {}};
  record.Entry.Backup = backup;
  record.Entry.TimeNs = NowNs();
  if (base::Error err = Append(record)) logging::Error("[history] !!! %s: %v", backup, err);
  entries_.erase(backup);
  CompactIfLarge();
}

// Lock held. A record that could not be written whole and durable is cut off again (a full disk); when
// even that fails the journal can no longer be trusted to end in a whole line, and is given up.
base::Error History::Append(const JournalRecord& record) {
  const std::string line = EncodeRecord(record);
  base::Error err = journal_.Write(line);
  if (!err) err = journal_.Sync();
  if (!err) {
    ++lines_;
    size_ += static_cast<int64_t>(line.size());
    return {};
  }
  if (base::Error cutErr = journal_.Truncate(size_)) {
    logging::Error("[history] !!! %v: compressions in place are off from now on", cutErr);
    open_ = false;
  }
  return err;
}

std::vector<HistoryEntry> History::Entries() const {
  base::MutexLock lock(mu_);
  std::vector<HistoryEntry> entries;
  entries.reserve(entries_.size());
  for (const auto& [backup, entry] : entries_) entries.push_back(entry);
  return entries;
}

std::optional<HistoryEntry> History::Find(const std::string& backup) const {
  base::MutexLock lock(mu_);
  const auto it = entries_.find(backup);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

std::optional<HistoryEntry> History::LeftAt(const std::string& outputPath) const {
  base::MutexLock lock(mu_);
  for (const auto& [backup, entry] : entries_) {
    if (entry.OutputPath == outputPath && OutputStillAsLeft(entry)) return entry;
  }
  return std::nullopt;
}

void History::CompactIfLarge() {
  if (lines_ > kCompactFactor * entries_.size() + kCompactSlack) Compact();
}

// Lock held. The live entries go to a new file that replaces the journal in one rename.
void History::Compact() {
  std::string text;
  for (const auto& [backup, entry] : entries_) text += EncodeRecord({JournalRecord::Event::Compressed, entry});
  if (base::Error err =
          platform::ReplaceFile(journalPath_, 0600, true, [&text](platform::File& file) { return file.Write(text); })) {
    logging::Warn("[history] !!! compacting %s: %v", journalPath_, err);
    return;
  }
  auto [journal, openErr] = platform::File::OpenForAppend(journalPath_, 0600);
  if (openErr) {
    // The file held open is the replaced one: appending to it would lose every record.
    logging::Error("[history] !!! %v: compressions from now on are not journaled", openErr);
    open_ = false;
    return;
  }
  journal_ = std::move(journal);
  lines_ = entries_.size();
  size_ = static_cast<int64_t>(text.size());
}

std::vector<HistoryEntry> PeekEntries(const CacheFolder& cache) {
  const std::string journalPath = JournalPath(cache);
  auto [reader, openErr] = platform::File::OpenPrivate(journalPath);
  if (openErr) return {};
  auto [text, readErr] = reader.ReadAll();
  if (readErr) return {};
  std::vector<HistoryEntry> entries;
  for (auto& [backup, entry] : ReadRecords(text, journalPath, cache.BackupDir()).Live)
    entries.push_back(std::move(entry));
  return entries;
}

bool OutputStillAsLeft(const HistoryEntry& entry) {
  auto [stamp, err] = StampOf(entry.OutputPath);
  return !err && stamp.Size == entry.CompressedSize && stamp.ModTimeNs == entry.CompressedModNs;
}

bool IsSoundEntry(const HistoryEntry& entry) {
  uint64_t tag = 0;
  return base::IsAbsolutePath(entry.ImagePath) && base::CleanPath(entry.ImagePath) == entry.ImagePath &&
         (entry.OutputPath == entry.ImagePath || entry.OutputPath == entry.ImagePath + ".webp") &&
         IsBackupNameOf(entry.Backup, entry.ImagePath, tag);
}

}  // namespace task
