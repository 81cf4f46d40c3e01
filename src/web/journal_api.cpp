/*
 * Turns the journal requests into task manager calls and writes the results as JSON. Both POST
 * handlers follow the same path: bind the body through its record, check the names, call the
 * manager, then answer with the refusals. A body stopped by either check never reaches the
 * manager.
 */
#include "web/journal_api.h"

#include "http/json_writer.h"
#include "web/path_check.h"

namespace web {

namespace {

// The quoted names are the JSON keys and must match what clients send; the member pointers say
// where each value lands.
const auto kBackupList = http::Record<BackupList>("BackupList").Texts("backups", &BackupList::Backups);
const auto kJournalRestore = http::Record<JournalRestore>("JournalRestore")
                                 .Texts("backups", &JournalRestore::Backups)
                                 .Bool("force", &JournalRestore::Force);

void WriteOrphan(http::JSONWriter& json, const store::BackupFile& file) {
  json.BeginObject();
  json.Field("backup", file.Name);
  json.Field("size", file.Size);
  json.EndObject();
}

// The status is 200 even when backups were refused, so a client must read the map: {"refused":{}}
// means that none was.
void AnswerRefused(http::Context& ctx, const task::Refusals& refused) {
  std::string body;
  http::JSONWriter json(body);
  json.BeginObject();
  json.Key("refused");
  json.BeginObject();
  for (const auto& [backup, reason] : refused) json.Field(backup, reason.Message());
  json.EndObject();
  json.EndObject();
  ctx.JSONText(200, body);
}

}  // namespace

// Written straight to text: the journal may hold many thousands of entries.
void WriteJournalEntry(http::JSONWriter& json, const store::JournalEntry& entry) {
  json.BeginObject();
  json.Field("backup", entry.Backup);
  json.Field("compressedSize", entry.CompressedSize);
  json.Field("originalSize", entry.OriginalSize);
  json.Field("outputPath", entry.OutputPath);
  json.Field("path", entry.ImagePath);
  // The entry holds nanoseconds and the answer gives seconds: 5000000000 is written as 5.
  json.Field("time", entry.TimeNs / 1000000000);
  json.EndObject();
}

void ListJournal(task::TaskManager& manager, http::Context& ctx) {
  // One call supplies the totals and both lists.
  const task::JournaledCompressions journaled = manager.Journaled();
  std::string body;
  http::JSONWriter json(body);
  json.BeginObject();
  json.Field("backupBytes", journaled.BackupBytes);
  json.Key("entries");
  json.BeginArray();
  for (const store::JournalEntry& entry : journaled.Entries) WriteJournalEntry(json, entry);
  json.EndArray();
  json.Field("listedBackupBytes", journaled.ListedBackupBytes);
  json.Key("orphans");
  json.BeginArray();
  for (const store::BackupFile& file : journaled.Orphans) WriteOrphan(json, file);
  json.EndArray();
  json.EndObject();
  ctx.JSONText(200, body);
}

void RestoreJournaled(task::TaskManager& manager, http::Context& ctx) {
  JournalRestore request;
  // The order matters: the names are checked once they are bound, and one impossible name stops
  // the whole batch before anything is restored.
  if (!ctx.BindJSON(kJournalRestore, request) || RefusedImpossiblePath(ctx, request.Backups)) return;
  AnswerRefused(ctx, manager.RestoreJournaled(request.Backups, request.Force));
}

void ForgetJournaled(task::TaskManager& manager, http::Context& ctx) {
  BackupList request;
  if (!ctx.BindJSON(kBackupList, request) || RefusedImpossiblePath(ctx, request.Backups)) return;
  AnswerRefused(ctx, manager.ForgetJournaled(request.Backups));
}

}  // namespace web
