#include "task/history.h"

#include <chrono>

#include "log/log.h"
#include "task/cache_name.h"
#include "task/errors.h"
#include "util/path.h"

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

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool BackupExists(const std::string& backup) {
  return !util::fs::Lstat(util::path::SlashJoin({BackupDir(), backup})).second;
}

}  // namespace

util::Error History::Open(const std::string& cacheDir) {
  std::scoped_lock lock(mu_);
  auto [lockFile, lockErr] = util::fs::File::Lock(util::path::Join({cacheDir, "lock"}), 0600);
  if (lockErr) return util::fs::NotExist(util::path::Join({cacheDir, "lock"})) ? lockErr : ErrorCacheInUse;
  journalPath_ = util::path::Join({cacheDir, "journal"});
  auto [text, readErr] = util::fs::ReadFile(journalPath_);
  if (readErr && !util::fs::NotExist(journalPath_)) return readErr;
  const std::vector<std::string_view> lines = WholeLines(text);
  // Appending behind a line cut short would spoil the next record too: the journal is rewritten instead.
  const bool torn = !text.empty() && text.back() != '\n';
  if (torn) logging::Warn("[history] !!! %s ends in a line cut short: skipped", journalPath_);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::optional<JournalRecord> record = DecodeRecord(lines[i]);
    if (!record) {
      logging::Warn("[history] !!! %s line %d is damaged: skipped", journalPath_, static_cast<int64_t>(i + 1));
    } else if (record->kind == JournalRecord::Kind::Compressed) {
      entries_.insert_or_assign(record->entry.backup, std::move(record->entry));
    } else {
      entries_.erase(record->entry.backup);
    }
  }
  std::erase_if(entries_, [](const auto& entry) {
    if (BackupExists(entry.first)) return false;
    logging::Warn("[history] !!! %s: its backup %s is gone: skipped", entry.second.imagePath, entry.first);
    return true;
  });
  auto [journal, openErr] = util::fs::File::OpenForAppend(journalPath_, 0600);
  if (openErr) return openErr;
  lock_ = std::move(lockFile);
  journal_ = std::move(journal);
  lines_ = lines.size();
  open_ = true;
  if (torn) {
    compact();
  } else {
    compactIfLarge();
  }
  return {};
}

util::Error History::Compressed(HistoryEntry entry) {
  std::scoped_lock lock(mu_);
  if (!open_) return {};
  entry.timeNs = NowNs();
  if (util::Error err = append({JournalRecord::Kind::Compressed, entry})) return err;
  entries_.insert_or_assign(entry.backup, std::move(entry));
  return {};
}

void History::Closed(const std::string& backup, JournalRecord::Kind how) {
  std::scoped_lock lock(mu_);
  if (!open_) return;
  JournalRecord record{how, {}};
  record.entry.backup = backup;
  record.entry.timeNs = NowNs();
  if (util::Error err = append(record)) logging::Error("[history] !!! %s: %v", backup, err);
  entries_.erase(backup);
  compactIfLarge();
}

// Lock held.
util::Error History::append(const JournalRecord& record) {
  if (util::Error err = journal_.Write(EncodeRecord(record))) return err;
  ++lines_;
  return journal_.Sync();
}

std::vector<HistoryEntry> History::Entries() const {
  std::scoped_lock lock(mu_);
  std::vector<HistoryEntry> entries;
  entries.reserve(entries_.size());
  for (const auto& [backup, entry] : entries_) entries.push_back(entry);
  return entries;
}

std::optional<HistoryEntry> History::Find(const std::string& backup) const {
  std::scoped_lock lock(mu_);
  const auto it = entries_.find(backup);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void History::compactIfLarge() {
  if (lines_ > kCompactFactor * entries_.size() + kCompactSlack) compact();
}

// Lock held. The live entries go to a new file that replaces the journal in one rename.
void History::compact() {
  std::string text;
  for (const auto& [backup, entry] : entries_) text += EncodeRecord({JournalRecord::Kind::Compressed, entry});
  if (util::Error err = util::fs::ReplaceFile(journalPath_, 0600, true,
                                             [&text](util::fs::File& file) { return file.Write(text); })) {
    logging::Warn("[history] !!! compacting %s: %v", journalPath_, err);
    return;
  }
  auto [journal, openErr] = util::fs::File::OpenForAppend(journalPath_, 0600);
  if (openErr) {
    // The file held open is the replaced one: appending to it would lose every record.
    logging::Error("[history] !!! %v: compressions from now on are not journaled", openErr);
    open_ = false;
    return;
  }
  journal_ = std::move(journal);
  lines_ = entries_.size();
}

}  // namespace task
