// `zorv history [options] [PATH...]`: the journal's compressions in place, newest first, as the page's
// earlier compressions list them.
#include "cfg/config_flags.h"
#include "cli/commands.h"
#include "cli/journal_paths.h"
#include "cli/outcome.h"
#include "cli/session.h"
#include "http/json_writer.h"
#include "log/escape.h"
#include "platform/console.h"
#include "platform/time_format.h"
#include "store/journal.h"
#include "web/journal_api.h"

namespace cli {

namespace {

const Synopsis kHistory{"history", "[PATH...]",
                        "Lists the compressions in place that the journal holds, newest first: all of them, or\n"
                        "  those of the images under the paths."};

// "2026-12-18 09:12:03  /a/b.png: 1.5 MB → 1.1 MB, now /a/b.webp, changed since it was compressed".
std::string TextLine(const store::JournalEntry& entry) {
  // TimeNs counts nanoseconds and the format shows whole seconds: 1500000000999999999 becomes
  // 1500000000, the fraction cut off rather than rounded.
  std::string line =
      platform::FormatLocalTime(static_cast<std::time_t>(entry.TimeNs / 1000000000), "%Y-%m-%d %H:%M:%S");
  line += "  " + logging::Escaped(entry.ImagePath) + ": " + HumanSize(entry.OriginalSize) + " → " +
          HumanSize(entry.CompressedSize);
  // An image compressed under its own name has two equal paths and gets no such part.
  if (entry.OutputPath != entry.ImagePath) line += ", now " + logging::Escaped(entry.OutputPath);
  if (!store::OutputStillAsLeft(entry)) line += ", changed since it was compressed";
  return line;
}

std::string JSONLine(const store::JournalEntry& entry) {
  std::string line;
  http::JSONWriter json(line);
  web::WriteJournalEntry(json, entry);
  return line;
}

}  // namespace

int History(const std::vector<std::string>& args) {
  cfg::FlagSet flags("zorv history");
  const cfg::ConfigFlags configFlags(flags);
  // The pointer leads to the flag's value, which holds the command line's choice only once
  // ParseOrExit has run, so it is read no earlier than the loop.
  const bool* json = flags.Bool("json", false, "print one JSON object per entry");
  if (std::optional<int> status = ParseOrExit(kHistory, flags, args)) return *status;

  // Defaults come first so that the flags override them. Logging is set up from the finished
  // config before the move below, after which config must not be read.
  cfg::Config config = cfg::DefaultConfig();
  configFlags.ApplyTo(config);
  SetupLogging(config);
  const std::unique_ptr<web::Application> app = OpenApplication(std::move(config), {});
  if (!app) return 1;
  // With no paths given, EntriesFor returns every entry. An empty result prints nothing and still
  // exits 0.
  for (const store::JournalEntry& entry : EntriesFor(app->Manager().Journaled().Entries, flags.Rest())) {
    platform::WriteStdout((*json ? JSONLine(entry) : TextLine(entry)) + "\n");
  }
  return 0;
}

}  // namespace cli
