// `zorv restore [options] PATH...`: undoes the compressions in place that the journal holds for the paths,
// through the task manager's restore of journaled compressions, the same as the page's.
#include <algorithm>

#include "cfg/config_flags.h"
#include "cli/commands.h"
#include "cli/journal_paths.h"
#include "cli/session.h"
#include "http/json_writer.h"
#include "log/escape.h"
#include "platform/console.h"

namespace cli {

namespace {

const Synopsis kRestore{"restore", "PATH...",
                        "Puts back the untouched images of the compressions in place that the journal holds for\n"
                        "  the paths (a folder: every image under it), while each file is still as zorv left it;\n"
                        "  exits 0, 1 when any was refused."};

// Passed to Line as the refusal of a path that has no entry, together with an empty backup.
const char* const kNothing = "nothing compressed in place here to restore";

// One line: the image and what became of it, "" standing for restored.
std::string Line(const std::string& path, const std::string& backup, const std::string& refusal, bool force,
                 bool json) {
  if (json) {
    std::string line;
    http::JSONWriter writer(line);
    writer.BeginObject();
    writer.Field("path", path);
    // Missing when the path matched no entry, as there is no backup to name.
    if (!backup.empty()) writer.Field("backup", backup);
    writer.Key("restored");
    writer.Bool(refusal.empty());
    if (!refusal.empty()) writer.Field("reason", refusal);
    writer.EndObject();
    return line;
  }
  if (refusal.empty()) return logging::Escaped(path) + ": restored";
  // An empty backup marks a path without entries: the message stands alone, without the -force
  // hint, since there is nothing to force.
  if (backup.empty()) return logging::Escaped(path) + ": " + refusal;
  std::string line = logging::Escaped(path) + ": not restored: " + logging::Escaped(refusal);
  if (!force) line += " (-force restores it, keeping the file there as a backup)";
  return line;
}

}  // namespace

int Restore(const std::vector<std::string>& args) {
  cfg::FlagSet flags("zorv restore");
  const cfg::ConfigFlags configFlags(flags);
  const bool* force = flags.Bool("force", false, "also restore over a file changed since, keeping it as a backup");
  const bool* json = flags.Bool("json", false, "print one JSON object per image");
  if (std::optional<int> status = ParseOrExit(kRestore, flags, args)) return *status;
  const std::vector<std::string>& paths = flags.Rest();
  // EntriesFor takes an empty list as every entry, so without this check a bare `zorv restore`
  // would undo the whole journal.
  if (paths.empty()) return UsageError(kRestore, flags, "no paths given");

  cfg::Config config = cfg::DefaultConfig();
  configFlags.ApplyTo(config);
  SetupLogging(config);
  const std::unique_ptr<web::Application> app = OpenApplication(std::move(config), {});
  if (!app) return 1;

  int status = 0;
  // Read once and used both for the check of each path and for the selection, so the two cannot
  // disagree.
  const std::vector<store::JournalEntry> all = app->Manager().Journaled().Entries;
  // Each path is tested on its own, because the merged selection below would not show which one
  // matched nothing. If "/a" has two entries and "/b" none, "/b" gets its line first and sets the
  // status to 1, and the entries of "/a" are still restored.
  for (const std::string& path : paths) {
    const std::string named = JournalPath(path);
    if (std::none_of(all.begin(), all.end(), [&named](const auto& entry) { return EntryUnder(entry, named); })) {
      // Shows the path as it was typed, not as JournalPath resolved it, so it can be matched to
      // the command line.
      platform::WriteStdout(Line(path, "", kNothing, *force, *json) + "\n");
      status = 1;
    }
  }
  // An entry matched by several of the paths, such as a folder and an image in it, is listed once
  // and so restored and reported once.
  const std::vector<store::JournalEntry> entries = EntriesFor(all, paths);
  std::vector<std::string> backups;
  // Keeps the order of EntriesFor, which the restore below relies on.
  for (const store::JournalEntry& entry : entries) backups.push_back(entry.Backup);
  // Newest first: an image compressed twice comes back as it was before the later compression first.
  const task::Refusals refused = app->Manager().RestoreJournaled(backups, *force);
  for (const store::JournalEntry& entry : entries) {
    // Only refused backups are in the map; one that is missing from it was restored, which Line is
    // told by an empty refusal.
    const auto it = refused.find(entry.Backup);
    const std::string refusal = it == refused.end() ? "" : it->second.Message();
    if (!refusal.empty()) status = 1;
    platform::WriteStdout(Line(entry.ImagePath, entry.Backup, refusal, *force, *json) + "\n");
  }
  // The status is 1 after a single unmatched path or refusal, even when everything else was
  // restored.
  return status;
}

}  // namespace cli
