// Start-up: configuration defaults (cfg::CFG, before main), the task manager, the event channel, the
// log, the options, the start-up lines, then serving until SIGINT or SIGTERM asks for a stop.
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cfg/cfg.h"
#include "cfg/flags.h"
#include "http/server.h"
#include "log/log.h"
#include "platform/console.h"
#include "platform/process.h"
#include "task/errors.h"
#include "task/manager.h"
#include "util/panic.h"
#include "web/browser.h"
#include "web/router.h"
#include "web/startup.h"

namespace {

void SetupLogging() {
  logging::Setup(cfg::CFG.Debug ? logging::Level::Debug : logging::Level::Info);
  http::SetDebugMode(cfg::CFG.Debug);
}

struct Options {
  int32_t Port = 8080;
  std::string Host;
  bool Open = false;
};

// Parses the command line into CFG and the listen options; an option error ends the process with 2.
Options ParseOptions(int argc, char** argv) {
  cfg::FlagSet flags(argv[0]);
  int32_t* port = flags.Int("port", 8080, "server port");
  std::string* binDir = flags.String("binDir", "", "dir for image processing executables");
  std::string* cacheDir = flags.String("cacheDir", "", "dir for image backup and thumbnails");
  std::string* host = flags.String("host", "", "address to listen on (default loopback only)");
  std::chrono::nanoseconds* toolTimeout = flags.Duration(
      "toolTimeout", cfg::kDefaultToolTimeout, "longest run of one compressor, e.g. 90s or 10m (0: no limit)");
  bool* open = flags.Bool("open", false, "open the front end in the default browser");
  switch (flags.Parse(std::vector<std::string>(argv + 1, argv + argc))) {
    case cfg::FlagSet::Outcome::Ok: break;
    case cfg::FlagSet::Outcome::Help: util::WriteStderr(flags.Usage()); std::exit(2);
    case cfg::FlagSet::Outcome::Failed: util::WriteStderr(flags.Problem() + "\n" + flags.Usage()); std::exit(2);
  }
  if (!binDir->empty()) cfg::CFG.BinDir = *binDir;
  if (!cacheDir->empty()) cfg::CFG.CacheDir = *cacheDir;
  cfg::CFG.ToolTimeout = *toolTimeout;
  return {*port, *host, *open};
}

// Takes the cache folder for this process and reads its history; a second zorv on the same folder, or a
// lock that cannot be had, ends here: two processes on one cache would destroy each other's backups.
// Without a usable cache folder or journal the server still runs, with compressions in place refused.
void OpenHistory() {
  const util::Error err = task::Manager().OpenHistory();
  if (!err) return;
  if (err.Is(task::ErrorCacheInUse)) {
    util::WriteStderr(err.Message() + " " + cfg::CFG.CacheDir + ": give this one its own with -cacheDir\n");
  } else {
    util::WriteStderr("cannot lock the cache folder " + cfg::CFG.CacheDir + ": " + err.Message() + "\n");
  }
  std::exit(2);
}

std::thread WriteStartupLines(int32_t port) {
  return std::thread([port] {
    logging::Info("%v", cfg::CFG.ToString());
    logging::Info("Server Starting...");
    logging::Info("port=%v", port);
  });
}

// Serves until SIGINT or SIGTERM; a failure to serve is raised. Once listening, names the page's
// address (with the port the system chose, for port 0) and opens it when asked. At the end stops serving,
// closing the WebSocket clients, and ends the running compressions, rolling their images back.
void StartServer(const Options& options) {
  std::unique_ptr<http::Engine> engine = web::Router();
  http::Server server(*engine);
  util::PanicIf(server.Start({options.Host, options.Port}));
  const std::string page = web::PageAddress(options.Host, server.Port());
  logging::Info("open %v in a browser", page);
  std::optional<web::BrowserLauncher> browser;
  if (options.Open) browser.emplace(page);
  const std::string signal = util::WaitForStopSignal();
  logging::Info("Server Stopping... (%v)", signal);
  server.Stop();
  task::Manager().Shutdown();
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread starts, so that every thread leaves the stop signals to startServer.
  util::BlockStopSignals();
  web::StartTaskManager();
  web::ConnectEventChannel();
  SetupLogging();
  const Options options = ParseOptions(argc, argv);
  OpenHistory();
  if (util::Error err = util::RaiseOpenFileLimit()) logging::Warn("raising the open file limit: %v", err);
  std::thread startupLines = WriteStartupLines(options.Port);
  try {
    StartServer(options);
  } catch (const util::Panic& failure) {
    util::WriteStderr("panic: " + std::string(failure.what()) + "\n");
    // Ends at once: the start-up thread may still be writing, and nothing needs flushing.
    std::_Exit(2);
  }
  startupLines.join();
}
