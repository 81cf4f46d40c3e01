#pragma once

#include <string>
#include <vector>

#include "http/context.h"
#include "http/json_writer.h"
#include "store/journal_entry.h"
#include "task/task_manager.h"

// The endpoints of the journal under "/history": the compressions made in place that the cache keeps
// across restarts, and the backups that nothing names any more.
namespace web {

struct BackupList {
  std::vector<std::string> Backups;
};

// POST "/history/restore": with Force, a file that stands where an image goes back is kept as a backup
// of its own instead of refusing the restore.
struct JournalRestore {
  std::vector<std::string> Backups;
  bool Force = false;
};

// GET "/history": {"backupBytes":N,"entries":[...],"orphans":[...]}; an entry is written by
// WriteJournalEntry.
void ListJournal(task::TaskManager& manager, http::Context& ctx);
// {"backup":NAME,"compressedSize":N,"originalSize":N,"outputPath":P,"path":P,"time":SECONDS}.
void WriteJournalEntry(http::JSONWriter& json, const store::JournalEntry& entry);
// POST "/history/restore" {"backups":[NAME...]}: puts the untouched images back; answers
// {"refused":{NAME:REASON...}}.
void RestoreJournaled(task::TaskManager& manager, http::Context& ctx);
// POST "/history/forget" {"backups":[NAME...]}: drops the entries and deletes their backups, or deletes
// backups no entry names; answers {"refused":{NAME:REASON...}}.
void ForgetJournaled(task::TaskManager& manager, http::Context& ctx);

}  // namespace web
