/*
 * Gives subcommands a common start: ParseOrExit either lets the caller go on or hands it an exit
 * status, and OpenApplication either returns an application whose journal is open or explains the
 * refusal on standard error. ServerHolder and ServerPortOf write and read the same text, which
 * lets CacheInUse name the port of a server that holds the cache folder.
 */
#include "cli/session.h"

#include <algorithm>

#include "log/log.h"
#include "platform/console.h"
#include "platform/processors.h"
#include "store/errors.h"
#include "store/cache_lock.h"

namespace cli {

namespace {

// The trailing space belongs to the prefix: ServerPortOf takes whatever follows it as the port, so
// "server 8080" leaves "8080".
constexpr std::string_view kServerHolder = "server ";

}  // namespace

std::string UsageOf(const Synopsis& synopsis, const cfg::FlagSet& flags) {
  return "Usage: zorv " + synopsis.Name + " [options] " + synopsis.Arguments + "\n  " + synopsis.Summary + "\n" +
         flags.Usage();
}

std::optional<int> ParseOrExit(const Synopsis& synopsis, cfg::FlagSet& flags, const std::vector<std::string>& args) {
  switch (flags.Parse(args)) {
    case cfg::FlagSet::Outcome::Ok: return std::nullopt;
    case cfg::FlagSet::Outcome::Help: platform::WriteStderr(UsageOf(synopsis, flags)); return 2;
    case cfg::FlagSet::Outcome::Failed: return UsageError(synopsis, flags, flags.Problem());
  }
  return 2;
}

int UsageError(const Synopsis& synopsis, const cfg::FlagSet& flags, const std::string& problem) {
  platform::WriteStderr(problem + "\n" + UsageOf(synopsis, flags));
  return 2;
}

void SetupLogging(const cfg::Config& config) {
  logging::Setup(config.Debug ? logging::Level::Debug : logging::Level::Warn, logging::Output::Stderr);
}

std::string ServerHolder(int port) { return std::string(kServerHolder) + std::to_string(port); }

std::optional<int> ServerPortOf(std::string_view holder) {
  if (!holder.starts_with(kServerHolder)) return std::nullopt;
  const std::string_view port = holder.substr(kServerHolder.size());
  // At most five digits keep std::stoi within an int, and digits alone keep it from throwing or
  // taking a sign: "server 80a" and "server " both give none.
  if (port.empty() || port.size() > 5 ||
      !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return std::stoi(std::string(port));
}

std::string CacheInUse(const std::string& cacheDir, const std::string& holder) {
  if (const std::optional<int> port = ServerPortOf(holder)) {
    return "a zorv server uses the cache folder " + cacheDir + " (port " + std::to_string(*port) + ")";
  }
  return store::ErrorCacheInUse.Message() + " " + cacheDir;
}

std::unique_ptr<web::Application> OpenApplication(cfg::Config config, task::Hooks hooks) {
  auto app = std::make_unique<web::Application>(std::move(config), platform::AvailableProcessors(), std::move(hooks));
  const base::Error err = app->Manager().OpenJournal();
  if (!err) return app;
  // config was moved into the application, so the folder is read back from there; app lives until
  // the function returns, after both messages are written.
  const std::string& cacheDir = app->Config().CacheDir;
  if (err.Is(store::ErrorCacheInUse)) {
    platform::WriteStderr(CacheInUse(cacheDir, store::CacheHolder(store::CacheFolder(cacheDir))) + "\n");
  } else {
    platform::WriteStderr("cannot lock the cache folder " + cacheDir + ": " + err.Message() + "\n");
  }
  return nullptr;
}

}  // namespace cli
