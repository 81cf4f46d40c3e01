#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cfg/cfg.h"
#include "cfg/flags.h"
#include "task/task_manager.h"
#include "web/application.h"

// What the subcommands share: their options and usage, their log, and the application they run on, with
// the cache folder taken for the run.
namespace cli {

// A subcommand's name, its arguments in the usage line and what it does in a few words.
struct Synopsis {
  std::string Name;
  std::string Arguments;
  std::string Summary;
};

// "Usage: zorv NAME [options] ARGUMENTS\n  SUMMARY\n" and the options.
std::string UsageOf(const Synopsis& synopsis, const cfg::FlagSet& flags);
// Parses args into flags; on -h or an option error says why with the usage on standard error and
// returns 2, the status of a usage error.
std::optional<int> ParseOrExit(const Synopsis& synopsis, cfg::FlagSet& flags, const std::vector<std::string>& args);
// Says `problem` and the usage on standard error; returns 2.
int UsageError(const Synopsis& synopsis, const cfg::FlagSet& flags, const std::string& problem);

// The log of a subcommand goes to standard error, whose standard output carries its results: warnings
// and errors only, everything in debug mode.
void SetupLogging(const cfg::Config& config);

// What a server writes into the cache folder's lock file: "server PORT".
std::string ServerHolder(int port);
// The port of the server that wrote holder (see ServerHolder); none when a server did not write it.
std::optional<int> ServerPortOf(std::string_view holder);
// Why the cache folder cannot be had: "a zorv server uses the cache folder X (port P)" when the holder
// is a server, else the lock's own error with the folder.
std::string CacheInUse(const std::string& cacheDir, const std::string& holder);

// The application on config, its compressions reported to hooks, with its cache folder taken; null after
// saying on standard error why not, as when a server holds the cache folder: one zorv per cache folder.
std::unique_ptr<web::Application> OpenApplication(cfg::Config config, task::Hooks hooks);

}  // namespace cli
