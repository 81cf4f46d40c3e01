// `zorv keep [options] PATH...`: keeps the compressions in place that the journal holds for the paths
// for good, deleting their backups through the task manager's forget of journaled compressions, the same
// as the page's "Keep compressed" and "Forget".
#include <iostream>

#include "cfg/config_flags.h"
#include "cli/commands.h"
#include "cli/journal_paths.h"
#include "cli/outcome.h"
#include "cli/session.h"
#include "http/json_writer.h"
#include "log/escape.h"
#include "platform/console.h"

namespace cli {

namespace {

const Synopsis kKeep{"keep", "PATH...",
                     "Keeps the compressed images under the paths (a folder: every image under it) as they are:\n"
                     "  the backups of their compressions in place are deleted, so their originals are gone for\n"
                     "  good and nothing is left to restore. Asks first unless -yes; exits 0, 1 when any failed."};

// One line: the image and what became of its backup, "" standing for deleted.
std::string Line(const store::JournalEntry& entry, const std::string& refusal, bool json) {
  // A script tells the two results apart by "kept": "freed" comes only with true, "reason" only
  // with false.
  if (json) {
    std::string line;
    http::JSONWriter writer(line);
    writer.BeginObject();
    writer.Field("path", entry.ImagePath);
    writer.Field("backup", entry.Backup);
    writer.Key("kept");
    writer.Bool(refusal.empty());
    if (refusal.empty()) writer.Field("freed", entry.OriginalSize);
    if (!refusal.empty()) writer.Field("reason", refusal);
    writer.EndObject();
    return line;
  }
  if (!refusal.empty()) return logging::Escaped(entry.ImagePath) + ": backup kept: " + logging::Escaped(refusal);
  return logging::Escaped(entry.ImagePath) + ": kept as compressed, its original deleted (" +
         HumanSize(entry.OriginalSize) + " freed)";
}

// Asked on the terminal: deleting originals cannot be undone.
bool Confirmed(const std::vector<store::JournalEntry>& entries) {
  int64_t bytes = 0;
  // Sizes are summed per entry, so an image with two entries among them adds both and counts twice
  // in the number asked about.
  for (const store::JournalEntry& entry : entries) bytes += entry.OriginalSize;
  // The question goes to standard error, so standard output carries only the results, also when it
  // is redirected.
  platform::WriteStderr("Delete the originals of " + std::to_string(entries.size()) + " compressed images (" +
                        HumanSize(bytes) + ")? They are gone for good then. [y/N] ");
  std::string answer;
  // End of input before any character leaves the answer empty, which counts as no. So does
  // anything but the three spellings below, "Yes" included.
  std::getline(std::cin, answer);
  return answer == "y" || answer == "Y" || answer == "yes";
}

}  // namespace

int Keep(const std::vector<std::string>& args) {
  cfg::FlagSet flags("zorv keep");
  const cfg::ConfigFlags configFlags(flags);
  const bool* yes = flags.Bool("yes", false, "delete the originals without asking");
  const bool* json = flags.Bool("json", false, "print one JSON object per image");
  if (std::optional<int> status = ParseOrExit(kKeep, flags, args)) return *status;
  const std::vector<std::string>& paths = flags.Rest();
  // This check must stay ahead of EntriesFor, which takes an empty list as every entry: without
  // it, a bare `zorv keep` would offer up the whole journal, and with -yes delete its backups
  // unasked.
  if (paths.empty()) return UsageError(kKeep, flags, "no paths given");
  // With no console on standard input there is nobody to ask, so the command ends here, before the
  // application is opened.
  if (!*yes && !platform::StdinIsConsole()) {
    return UsageError(kKeep, flags, "keep deletes originals for good: confirm with -yes");
  }

  cfg::Config config = cfg::DefaultConfig();
  configFlags.ApplyTo(config);
  SetupLogging(config);
  const std::unique_ptr<web::Application> app = OpenApplication(std::move(config), {});
  if (!app) return 1;
  // The question, the request to the manager and the report all work from this one list, so what
  // is deleted is what was asked about, even if the journal gains entries while the question
  // waits.
  const std::vector<store::JournalEntry> entries = EntriesFor(app->Manager().Journaled().Entries, paths);
  if (entries.empty()) {
    platform::WriteStdout("nothing compressed in place here to keep\n");
    return 0;
  }
  // Declining exits 1, unlike finding nothing to keep, which exits 0.
  if (!*yes && !Confirmed(entries)) {
    platform::WriteStderr("nothing deleted\n");
    return 1;
  }
  std::vector<std::string> backups;
  // The backup, not the image's path, identifies a compression to the manager, since one image may
  // have several entries.
  for (const store::JournalEntry& entry : entries) backups.push_back(entry.Backup);
  const task::Refusals refused = app->Manager().ForgetJournaled(backups);
  for (const store::JournalEntry& entry : entries) {
    // The manager returns only the refusals, keyed by backup; a backup missing from them was
    // deleted. With three entries and one refusal, two lines say "kept as compressed", one says
    // "backup kept", and the exit status is 1.
    const auto it = refused.find(entry.Backup);
    platform::WriteStdout(Line(entry, it == refused.end() ? "" : it->second.Message(), *json) + "\n");
  }
  return refused.empty() ? 0 : 1;
}

}  // namespace cli
