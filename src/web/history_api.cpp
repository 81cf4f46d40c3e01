#include "web/history_api.h"

#include "http/json.h"
#include "task/manager.h"

namespace web {

namespace {

const auto kBackupList = http::Record<BackupList>("BackupList").Texts("backups", &BackupList::Backups);
const auto kHistoryRestore = http::Record<HistoryRestore>("HistoryRestore")
                                 .Texts("backups", &HistoryRestore::Backups)
                                 .Bool("force", &HistoryRestore::Force);

// Written straight to text: the history may hold many thousands of entries.
class JsonWriter {
 public:
  void Open(char bracket) {
    text_ += bracket;
    first_ = true;
  }
  void Close(char bracket) {
    text_ += bracket;
    first_ = false;
  }
  void Key(std::string_view key) {
    if (!first_) text_ += ',';
    first_ = false;
    http::AppendJsonString(text_, key);
    text_ += ':';
  }
  void Element() {
    if (!first_) text_ += ',';
    first_ = false;
  }
  void Text(std::string_view key, std::string_view value) {
    Key(key);
    http::AppendJsonString(text_, value);
  }
  void Number(std::string_view key, int64_t value) {
    Key(key);
    text_ += std::to_string(value);
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  bool first_ = true;
};

void writeEntry(JsonWriter& json, const task::HistoryEntry& entry) {
  json.Element();
  json.Open('{');
  json.Text("backup", entry.backup);
  json.Number("compressedSize", entry.compressedSize);
  json.Number("originalSize", entry.originalSize);
  json.Text("outputPath", entry.outputPath);
  json.Text("path", entry.imagePath);
  json.Number("time", entry.timeNs / 1000000000);
  json.Close('}');
}

void writeOrphan(JsonWriter& json, const task::BackupFile& file) {
  json.Element();
  json.Open('{');
  json.Text("backup", file.Name);
  json.Number("size", file.Size);
  json.Close('}');
}

void answerRefused(http::Context& ctx, const std::map<std::string, std::string>& refused) {
  JsonWriter json;
  json.Open('{');
  json.Key("refused");
  json.Open('{');
  for (const auto& [backup, reason] : refused) json.Text(backup, reason);
  json.Close('}');
  json.Close('}');
  ctx.JSONText(200, json.text());
}

}  // namespace

void History(http::Context& ctx) {
  const task::EarlierCompressions earlier = task::Manager().Earlier();
  JsonWriter json;
  json.Open('{');
  json.Number("backupBytes", earlier.BackupBytes);
  json.Key("entries");
  json.Open('[');
  for (const task::HistoryEntry& entry : earlier.Entries) writeEntry(json, entry);
  json.Close(']');
  json.Key("orphans");
  json.Open('[');
  for (const task::BackupFile& file : earlier.Orphans) writeOrphan(json, file);
  json.Close(']');
  json.Close('}');
  ctx.JSONText(200, json.text());
}

void RestoreHistory(http::Context& ctx) {
  HistoryRestore request;
  if (!ctx.BindJSON(kHistoryRestore, request)) return;
  answerRefused(ctx, task::Manager().RestoreEarlier(request.Backups, request.Force));
}

void ForgetHistory(http::Context& ctx) {
  BackupList request;
  if (!ctx.BindJSON(kBackupList, request)) return;
  answerRefused(ctx, task::Manager().ForgetEarlier(request.Backups));
}

}  // namespace web
