#include "util/desktop.h"

#include "util/child_process.h"

namespace util {

namespace {

constexpr const char* kOpener = "xdg-open";

// xdg-open's documented exit statuses.
std::string ExitMeaning(const std::string& exitText) {
  if (exitText == "exit status 1") return "bad command line";
  if (exitText == "exit status 2") return "no such file";
  if (exitText == "exit status 3") return "no program found to open it with";
  if (exitText == "exit status 4") return "the browser failed to open it";
  return "failed";
}

}  // namespace

// At normal priority, unlike the compressors: the browser it may start inherits it.
Error OpenInBrowser(const std::string& url) {
  ChildOptions options;
  options.searchPath = true;
  options.discardOutput = true;
  const ProcessRun run = RunProcess(kOpener, {url}, options);
  if (run.startError) return run.startError;
  if (run.exitText.empty()) return Error();
  return Error::New(std::string(kOpener) + ": " + run.exitText + " (" + ExitMeaning(run.exitText) + ")");
}

}  // namespace util
