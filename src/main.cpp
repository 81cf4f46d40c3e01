// Start-up: a subcommand, when the first argument names one; else the server: the log, the options over
// the configuration's defaults, the application on them, its cache folder, the start-up lines, then
// serving until SIGINT or SIGTERM asks for a stop.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cfg/cfg.h"
#include "cfg/config_flags.h"
#include "cfg/flags.h"
#include "cli/commands.h"
#include "cli/session.h"
#include "http/server.h"
#include "log/log.h"
#include "platform/console.h"
#include "platform/desktop.h"
#include "platform/process.h"
#include "platform/processors.h"
#include "store/cache_folder.h"
#include "store/cache_lock.h"
#include "store/errors.h"
#include "base/format.h"
#include "web/application.h"
#include "web/browser.h"

namespace {

void SetupLogging(const cfg::Config& config) {
  logging::Setup(config.Debug ? logging::Level::Debug : logging::Level::Info);
  http::SetDebugMode(config.Debug);
}

struct Options {
  int32_t Port = 8080;
  std::string Host;
  bool Open = false;
};

// Parses the command line into the configuration and the listen options; an option error ends the
// process with 2.
Options ParseOptions(int argc, char** argv, cfg::Config& config) {
  cfg::FlagSet flags(argv[0]);
  int32_t* port = flags.Int("port", 8080, "server port");
  const cfg::ConfigFlags configFlags(flags);
  std::string* host = flags.String("host", "", "address to listen on (default loopback only)");
  bool* open = flags.Bool("open", false, "open the front end in the default browser");
  const std::string usage = flags.Usage() + cli::SubcommandsUsage();
  switch (flags.Parse(std::vector<std::string>(argv + 1, argv + argc))) {
    case cfg::FlagSet::Outcome::Ok: break;
    case cfg::FlagSet::Outcome::Help: platform::WriteStderr(usage); std::exit(2);
    case cfg::FlagSet::Outcome::Failed: platform::WriteStderr(flags.Problem() + "\n" + usage); std::exit(2);
  }
  // The server takes no arguments: one would be a mistyped option or subcommand.
  if (!flags.Rest().empty()) {
    platform::WriteStderr("unexpected argument \"" + flags.Rest().front() + "\"\n" + usage);
    std::exit(2);
  }
  configFlags.ApplyTo(config);
  return {*port, *host, *open};
}

// Started with -open (as the menu entry does) while a zorv server holds the cache folder: opens that
// server's page instead and ends, with 0 once the page is open. Returns when no server holds it.
void OpenPageOfRunningServer(const std::string& cacheDir) {
  const std::optional<int> port = cli::ServerPortOf(store::CacheHolder(store::CacheFolder(cacheDir)));
  if (!port) return;
  const std::string page = web::PageAddress("", *port);
  logging::Info("zorv already runs on port %v for the cache folder %v: opening %v", *port, cacheDir, page);
  if (base::Error err = platform::OpenInBrowser(page)) {
    logging::Error("open %v: %v", page, err);
    std::exit(1);
  }
  std::exit(0);
}

// Takes the cache folder for this process and reads its history; a second zorv on the same folder, or a
// lock that cannot be had, ends here: two processes on one cache would destroy each other's backups.
// Without a usable cache folder or journal the server still runs, with compressions in place refused.
void OpenJournal(web::Application& app, const Options& options) {
  const base::Error err = app.Manager().OpenJournal();
  if (!err) return;
  const std::string& cacheDir = app.Config().CacheDir;
  if (err.Is(store::ErrorCacheInUse)) {
    if (options.Open) OpenPageOfRunningServer(cacheDir);
    platform::WriteStderr(err.Message() + " " + cacheDir + ": give this one its own with -cacheDir\n");
  } else {
    platform::WriteStderr("cannot lock the cache folder " + cacheDir + ": " + err.Message() + "\n");
  }
  std::exit(2);
}

void WriteStartupLines(const cfg::Config& config, int32_t port) {
  logging::Info("%v", config.ToString());
  logging::Info("Server Starting...");
  logging::Info("port=%v", port);
}

// Serves until SIGINT or SIGTERM, then returns the exit status: 0, or 2 with one line saying why when the
// port cannot be had. Once listening, names the page's address (with the port the system chose, for port
// 0) and opens it when asked. At the end stops serving, closing the WebSocket clients, and ends the
// running compressions, rolling their images back.
int StartServer(web::Application& app, const Options& options) {
  std::unique_ptr<http::Engine> engine = web::Router(app);
  http::Server server(*engine);
  if (base::Error err = server.Start({options.Host, options.Port})) {
    platform::WriteStderr(base::Format("cannot serve on port %d: %v (choose another with -port)\n", options.Port, err));
    return 2;
  }
  // Without the cache folder's lock (a folder refused as unsafe) there is no one to tell.
  (void)app.Manager().SayHolder(cli::ServerHolder(server.Port()));
  const std::string page = web::PageAddress(options.Host, server.Port());
  logging::Info("open %v in a browser", page);
  std::optional<web::BrowserLauncher> browser;
  if (options.Open) browser.emplace(page);
  const std::string signal = platform::WaitForStopSignal();
  logging::Info("Server Stopping... (%v)", signal);
  server.Stop();
  app.Manager().Shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread starts, so that every thread leaves the stop signals to StartServer.
  platform::BlockStopSignals();
  if (std::optional<int> status = cli::RunSubcommand({argv, argv + argc})) return *status;
  cfg::Config config = cfg::DefaultConfig();
  SetupLogging(config);
  const Options options = ParseOptions(argc, argv, config);
  web::Application app(std::move(config), platform::AvailableProcessors());
  OpenJournal(app, options);
  if (base::Error err = platform::RaiseOpenFileLimit()) logging::Warn("raising the open file limit: %v", err);
  WriteStartupLines(app.Config(), options.Port);
  return StartServer(app, options);
}
