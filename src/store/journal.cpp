#include "store/journal.h"

#include <chrono>

#include "base/format.h"
#include "base/path.h"
#include "store/errors.h"

namespace store {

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

std::string JournalPath(const CacheFolder& cache) { return base::JoinPath({cache.Root(), "journal"}); }

// What the journal's text holds: the live entries by key, its number of whole lines, and whether every
// one of them was a sound record.
struct Records {
  std::map<std::string, JournalEntry> Live;
  std::size_t Lines = 0;
  bool AllSound = true;
};

Records ReadRecords(std::string_view text, const std::string& journalPath, const std::string& backupDir,
                    const Notify& notify) {
  const auto skipped = [&notify](const std::string& message) {
    if (notify) notify(Severity::Warning, "[history] !!! " + message);
  };
  Records records;
  const std::vector<std::string_view> lines = WholeLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto number = static_cast<int64_t>(i + 1);
    std::optional<JournalRecord> record = DecodeRecord(lines[i]);
    if (!record) {
      records.AllSound = false;
      skipped(base::Format("%s line %d is damaged: skipped", journalPath, number));
    } else if (record->Kind != JournalRecord::Event::Compressed) {
      records.Live.erase(record->Entry.Backup);
    } else if (!IsSoundEntry(record->Entry)) {
      records.AllSound = false;
      skipped(base::Format("%s line %d names files zorv never makes: skipped", journalPath, number));
    } else {
      records.Live.insert_or_assign(KeyOf(record->Entry), std::move(record->Entry));
    }
  }
  records.Lines = lines.size();
  // An output elsewhere that is no longer as zorv wrote it is the user's now: nothing is left to undo.
  std::erase_if(records.Live, [&backupDir, &skipped](const auto& live) {
    const JournalEntry& entry = live.second;
    if (entry.Backup.empty()) return !OutputStillAsLeft(entry);
    if (!platform::Lstat(base::SlashJoin({backupDir, entry.Backup})).second) return false;
    skipped(base::Format("%s: its backup %s is gone: skipped", entry.ImagePath, entry.Backup));
    return true;
  });
  return records;
}

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

base::Error Journal::Open(const CacheFolder& cache, Notify notify) {
  notify_ = std::move(notify);
  base::MutexLock lock(mu_);
  path_ = JournalPath(cache);
  auto [journal, openErr] = platform::File::OpenForAppend(path_, 0600);
  if (openErr) return openErr;
  if (base::Error err = journal.CheckPrivate()) return err;
  auto [reader, readerErr] = platform::File::OpenPrivate(path_);
  if (readerErr) return readerErr;
  auto [text, readErr] = reader.ReadAll();
  if (readErr) return readErr;
  Records records = ReadRecords(text, path_, cache.BackupDir(), notify_);
  entries_ = std::move(records.Live);
  lines_ = records.Lines;
  readWhole_ = records.AllSound;
  file_ = std::move(journal);
  size_ = static_cast<int64_t>(text.size());
  open_ = true;
  // Appending behind a line cut short would spoil the next record too: the journal is rewritten instead.
  if (!text.empty() && text.back() != '\n') {
    Tell(Severity::Warning, base::Format("[history] !!! %s ends in a line cut short: skipped", path_));
    Compact();
  } else {
    CompactIfLarge();
  }
  return {};
}

bool Journal::Usable() const {
  base::MutexLock lock(mu_);
  return open_;
}

bool Journal::ReadWhole() const {
  base::MutexLock lock(mu_);
  return open_ && readWhole_;
}

base::Error Journal::RecordCompressed(JournalEntry entry) {
  base::MutexLock lock(mu_);
  if (!open_) return ErrorNoJournal;
  entry.TimeNs = NowNs();
  if (base::Error err = Append({JournalRecord::Event::Compressed, entry})) return err;
  entries_.insert_or_assign(KeyOf(entry), std::move(entry));
  return {};
}

void Journal::RecordClosed(const std::string& key, JournalRecord::Event how) {
  base::MutexLock lock(mu_);
  if (!open_ || !entries_.contains(key)) return;
  JournalRecord record{how, {}};
  record.Entry.Backup = key;
  record.Entry.TimeNs = NowNs();
  if (base::Error err = Append(record)) Tell(Severity::Error, base::Format("[history] !!! %s: %v", key, err));
  entries_.erase(key);
  CompactIfLarge();
}

// Lock held. A record that could not be written whole and durable is cut off again (a full disk); when
// even that fails the journal can no longer be trusted to end in a whole line, and is given up.
base::Error Journal::Append(const JournalRecord& record) {
  const std::string line = EncodeRecord(record);
  base::Error err = file_.Write(line);
  if (!err) err = file_.Sync();
  if (!err) {
    ++lines_;
    size_ += static_cast<int64_t>(line.size());
    return {};
  }
  if (base::Error cutErr = file_.Truncate(size_)) {
    Tell(Severity::Error, base::Format("[history] !!! %v: compressions in place are off from now on", cutErr));
    open_ = false;
  }
  return err;
}

std::vector<JournalEntry> Journal::Entries() const {
  base::MutexLock lock(mu_);
  std::vector<JournalEntry> entries;
  entries.reserve(entries_.size());
  for (const auto& [backup, entry] : entries_) entries.push_back(entry);
  return entries;
}

std::optional<JournalEntry> Journal::Find(const std::string& key) const {
  base::MutexLock lock(mu_);
  const auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

std::optional<JournalEntry> Journal::LeftAt(const std::string& outputPath) const {
  base::MutexLock lock(mu_);
  for (const auto& [backup, entry] : entries_) {
    if (entry.OutputPath == outputPath && OutputStillAsLeft(entry)) return entry;
  }
  return std::nullopt;
}

void Journal::CompactIfLarge() {
  if (lines_ > kCompactFactor * entries_.size() + kCompactSlack) Compact();
}

// Lock held. The live entries go to a new file that replaces the journal in one rename.
void Journal::Compact() {
  std::string text;
  for (const auto& [backup, entry] : entries_) text += EncodeRecord({JournalRecord::Event::Compressed, entry});
  if (base::Error err =
          platform::ReplaceFile(path_, 0600, true, [&text](platform::File& file) { return file.Write(text); })) {
    Tell(Severity::Warning, base::Format("[history] !!! compacting %s: %v", path_, err));
    return;
  }
  auto [journal, openErr] = platform::File::OpenForAppend(path_, 0600);
  if (openErr) {
    // The file held open is the replaced one: appending to it would lose every record.
    Tell(Severity::Error, base::Format("[history] !!! %v: compressions from now on are not journaled", openErr));
    open_ = false;
    return;
  }
  file_ = std::move(journal);
  lines_ = entries_.size();
  size_ = static_cast<int64_t>(text.size());
}

void Journal::Tell(Severity severity, const std::string& message) const {
  if (notify_) notify_(severity, message);
}

std::vector<JournalEntry> PeekJournal(const CacheFolder& cache) {
  const std::string journalPath = JournalPath(cache);
  auto [reader, openErr] = platform::File::OpenPrivate(journalPath);
  if (openErr) return {};
  auto [text, readErr] = reader.ReadAll();
  if (readErr) return {};
  std::vector<JournalEntry> entries;
  for (auto& [backup, entry] : ReadRecords(text, journalPath, cache.BackupDir(), {}).Live)
    entries.push_back(std::move(entry));
  return entries;
}

}  // namespace store
