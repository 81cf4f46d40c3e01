#include "platform/desktop.h"

#include "platform/child_process.h"

namespace platform {

namespace {

constexpr const char* kOpener = "xdg-open";

// xdg-open's documented exit statuses.
std::string ExitMeaning(int exitCode) {
  switch (exitCode) {
    case 1: return "bad command line";
    case 2: return "no such file";
    case 3: return "no program found to open it with";
    case 4: return "the browser failed to open it";
  }
  return "failed";
}

}  // namespace

// At normal priority, unlike the compressors: the browser it may start inherits it.
base::Error OpenInBrowser(const std::string& url) {
  ChildOptions options;
  options.SearchPath = true;
  options.DiscardOutput = true;
  const ProcessRun run = RunProcess(kOpener, {url}, options);
  if (run.StartError) return run.StartError;
  if (run.ExitText.empty()) return base::Error();
  return base::Error::New(std::string(kOpener) + ": " + run.ExitText + " (" + ExitMeaning(run.ExitCode) + ")");
}

}  // namespace platform
