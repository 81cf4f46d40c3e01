/*
 * Settles the journal against the files on disk in two passes. The first takes a restore as done
 * when the image's path holds the same bytes as the entry's backup, and finishes its cleanup. The
 * second compares the backup folder with the names in the journal.
 */
#include "store/recovery.h"

#include <cstring>
#include <set>

#include "base/format.h"
#include "store/backup.h"
#include "store/cache_name.h"

namespace store {

namespace {

// True when both files hold the same bytes.
bool SameContent(const std::string& a, const std::string& b) {
  auto [first, firstErr] = platform::File::Open(a);
  auto [second, secondErr] = platform::File::OpenPrivate(b);
  if (firstErr || secondErr) return false;
  char one[64 * 1024];
  char other[sizeof one];
  for (;;) {
    auto [n, readErr] = first.Read(one, sizeof one);
    if (readErr) return false;
    std::size_t got = 0;
    // A read may give fewer bytes than asked for, so the second file is read on until it has
    // matched the first one's n.
    while (got < n) {
      auto [m, otherErr] = second.Read(other + got, n - got);
      if (otherErr || m == 0) return false;
      got += m;
    }
    if (std::memcmp(one, other, n) != 0) return false;
    // The first file has ended, so a second one that starts the same but runs longer still
    // differs.
    if (n == 0) return second.Read(other, 1).first == 0;
  }
}

// The image's path holds the original again: a restore got as far as putting it back.
bool PutBackAlready(const CacheFolder& cache, const JournalEntry& entry) {
  const bool converted = entry.OutputPath != entry.ImagePath;
  // In place, an output still as left is the compressed file, so nothing was put back and no
  // content need be read.
  if (!converted && OutputStillAsLeft(entry)) return false;
  auto [stamp, err] = platform::StampOf(entry.ImagePath);
  // The size is compared first, which spares reading both files when it differs.
  return !err && stamp.Size == entry.OriginalSize && SameContent(entry.ImagePath, cache.BackupPath(entry.Backup));
}

void CloseFinishedRestores(const CacheFolder& cache, Journal& journal, const Notify& notify) {
  for (const JournalEntry& entry : journal.Entries()) {
    if (entry.Backup.empty() || !PutBackAlready(cache, entry)) continue;
    // A converted sibling that changed since the compression stays.
    if (entry.OutputPath != entry.ImagePath && OutputStillAsLeft(entry)) (void)platform::RemoveFile(entry.OutputPath);
    (void)platform::RemoveFile(cache.BackupPath(entry.Backup));  // as the restore would have
    journal.RecordClosed(entry.Backup, JournalRecord::Event::Restored);
    if (notify)
      notify(Severity::Info, base::Format("[history] %v was restored before zorv ended: closed", entry.ImagePath));
  }
}

void RemoveUncommittedBackups(const CacheFolder& cache, const Journal& journal, const Notify& notify) {
  // A line that could not be read may name a backup, which would then look unused here.
  if (!journal.ReadWhole()) return;
  std::set<std::string> live;
  for (const JournalEntry& entry : journal.Entries()) live.insert(entry.Backup);
  int removed = 0;
  for (const BackupFile& file : BackupFiles(cache)) {
    const bool tagged = BackupStem(file.Name).size() != file.Name.size();
    if (!tagged || live.contains(file.Name)) continue;
    // An error converts to true, so only deletions that succeeded are counted.
    if (!platform::RemoveFile(cache.BackupPath(file.Name))) ++removed;
  }
  if (removed > 0 && notify) {
    notify(Severity::Info, base::Format("[history] removed %d backups of compressions that never committed", removed));
  }
}

}  // namespace

void RecoverAfterCrash(const CacheFolder& cache, Journal& journal, const Notify& notify) {
  CloseFinishedRestores(cache, journal, notify);
  RemoveUncommittedBackups(cache, journal, notify);
}

}  // namespace store
