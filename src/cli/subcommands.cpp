/*
 * Maps the first command-line argument to a subcommand's function through one table, which also
 * feeds the usage text, so a new row serves both. Without a subcommand the result is empty and the
 * caller decides what to do.
 */
#include "cli/commands.h"

#include "platform/console.h"

namespace cli {

namespace {

struct Subcommand {
  const char* Name;
  int (*Run)(const std::vector<std::string>& args);
  const char* Summary;
};

constexpr Subcommand kSubcommands[] = {
    {"compress", Compress, "compresses the images under the paths, prints what it did and exits"},
    {"restore", Restore, "undoes the compressions in place of the images under the paths"},
    {"history", History, "lists the compressions in place that can be undone, newest first"},
    {"keep", Keep, "keeps the compressed images under the paths for good, deleting their originals"},
};

}  // namespace

std::optional<int> RunSubcommand(const std::vector<std::string>& args) {
  if (args.size() < 2 || args[1].starts_with("-")) return std::nullopt;
  for (const Subcommand& subcommand : kSubcommands) {
    // args[0] is the program and args[1] the name, so Run gets only what follows: from "zorv keep
    // a.png", Keep receives just "a.png".
    if (args[1] == subcommand.Name) return subcommand.Run({args.begin() + 2, args.end()});
  }
  // A mistyped subcommand never starts a server.
  platform::WriteStderr("unknown command \"" + args[1] + "\"\n" + SubcommandsUsage());
  return 2;
}

std::string SubcommandsUsage() {
  std::string usage = "Subcommands (zorv SUBCOMMAND -h for their options):\n";
  for (const Subcommand& subcommand : kSubcommands) {
    usage += "  " + std::string(subcommand.Name) + "\n    \t" + subcommand.Summary + "\n";
  }
  return usage;
}

}  // namespace cli
