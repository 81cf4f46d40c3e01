#include "img/compress.h"
#include "log/log.h"
#include "platform/child_process.h"
#include "base/duration.h"
#include "base/format.h"
#include "base/path.h"

namespace img {

namespace {

// Folds a run into the tool result: a clean, silent exit yields standard output; anything written to
// standard error or a non-zero exit is a failure whose text the compressors inspect. Only a success
// takes the captured output away; a failure leaves both streams for the log.
ToolResult Decide(platform::ProcessRun& run, std::chrono::nanoseconds timeout) {
  if (run.StartError) return {std::string(), run.StartError};
  if (run.TimedOut) {
    return {std::string(), base::Error::New("ran longer than the tool time-out of " + base::FormatDuration(timeout))};
  }
  if (run.Stopped) return {std::string(), base::Error::New("stopped")};
  if (run.ExitText.empty()) {
    if (run.Err.empty()) return {std::move(run.Out), base::Error()};
    return {run.Err, base::Error::New(run.Err)};
  }
  if (run.Err.empty()) return {std::string(), base::Error::New(run.ExitText)};
  return {std::string(), base::Error::New(base::Format("%s|%s", run.ExitText, run.Err))};
}

}  // namespace

ToolResult Execute(const Tools& tools, const std::string& name, const std::vector<std::string>& args,
                   std::stop_token stop) {
  const std::string path = base::JoinPath({tools.BinDir, name});
  // The tools run in the idle scheduling class, so that a batch never slows the server or the desktop, and
  // end with the server, so that none goes on writing into the user's folder after it died.
  platform::ProcessRun run = platform::RunProcess(path, args,
                                                  {.WorkDir = tools.BinDir,
                                                   .IdlePriority = true,
                                                   .EndsWithCaller = true,
                                                   .Limits = {tools.Timeout, std::move(stop)}});
  ToolResult result = Decide(run, tools.Timeout);
  // A stop was asked for (a shutdown, Ctrl-C): the tool did not fail.
  if (run.Stopped) {
    logging::Info("[cmd] %s: %s", path, result.second);
  } else if (result.second) {
    logging::With("std", std::move(run.Out)).With("err", std::move(run.Err)).Error("[cmd] %s: %s", path, result.second);
  }
  return result;
}

}  // namespace img
