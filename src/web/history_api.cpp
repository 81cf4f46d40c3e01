/*
 * Serves the history of earlier compressions: lists it, restores images from it and forgets
 * entries. The handlers leave the work to the task manager and turn its result into JSON text. The
 * two requests that change something bind their body first, so one that does not bind never
 * reaches the manager, and both answer through AnswerRefused.
 */
#include "web/history_api.h"

#include "http/json_writer.h"

namespace web {

namespace {

const auto kBackupList = http::Record<BackupList>("BackupList").Texts("backups", &BackupList::Backups);
const auto kHistoryRestore = http::Record<HistoryRestore>("HistoryRestore")
                                 .Texts("backups", &HistoryRestore::Backups)
                                 .Bool("force", &HistoryRestore::Force);

void WriteOrphan(http::JSONWriter& json, const task::BackupFile& file) {
  json.BeginObject();
  json.Field("backup", file.Name);
  json.Field("size", file.Size);
  json.EndObject();
}

// Maps each refused backup to its reason. The status is 200 even when some were refused, so a
// caller has to look into the object; {"refused":{}} means that none were.
void AnswerRefused(http::Context& ctx, const std::map<std::string, std::string>& refused) {
  std::string body;
  http::JSONWriter json(body);
  json.BeginObject();
  json.Key("refused");
  json.BeginObject();
  for (const auto& [backup, reason] : refused) json.Field(backup, reason);
  json.EndObject();
  json.EndObject();
  ctx.JSONText(200, body);
}

}  // namespace

// Written straight to text: the history may hold many thousands of entries.
void WriteHistoryEntry(http::JSONWriter& json, const task::HistoryEntry& entry) {
  // The keys are written in byte order, as in the other objects here.
  json.BeginObject();
  json.Field("backup", entry.Backup);
  json.Field("compressedSize", entry.CompressedSize);
  json.Field("originalSize", entry.OriginalSize);
  json.Field("outputPath", entry.OutputPath);
  json.Field("path", entry.ImagePath);
  // Nanoseconds to whole seconds, the rest cut off: 1999999999 becomes 1.
  json.Field("time", entry.TimeNs / 1000000000);
  json.EndObject();
}

void History(task::TaskManager& manager, http::Context& ctx) {
  // Taken once, so the byte total, the entries and the orphans all come from the same call.
  const task::EarlierCompressions earlier = manager.Earlier();
  std::string body;
  http::JSONWriter json(body);
  json.BeginObject();
  json.Field("backupBytes", earlier.BackupBytes);
  json.Key("entries");
  json.BeginArray();
  for (const task::HistoryEntry& entry : earlier.Entries) WriteHistoryEntry(json, entry);
  json.EndArray();
  json.Key("orphans");
  json.BeginArray();
  for (const task::BackupFile& file : earlier.Orphans) WriteOrphan(json, file);
  json.EndArray();
  json.EndObject();
  ctx.JSONText(200, body);
}

void RestoreHistory(task::TaskManager& manager, http::Context& ctx) {
  HistoryRestore request;
  if (!ctx.BindJSON(kHistoryRestore, request)) return;
  AnswerRefused(ctx, manager.RestoreEarlier(request.Backups, request.Force));
}

void ForgetHistory(task::TaskManager& manager, http::Context& ctx) {
  BackupList request;
  if (!ctx.BindJSON(kBackupList, request)) return;
  AnswerRefused(ctx, manager.ForgetEarlier(request.Backups));
}

}  // namespace web
