#include "img/compress.h"
#include "log/log.h"
#include "platform/child_process.h"
#include "platform/files.h"
#include "base/duration.h"
#include "base/format.h"
#include "base/path.h"

namespace img {

namespace {

// A reason is a line a person reads beside an image, not a tool's whole report.
constexpr std::size_t kLongestReason = 240;

// The first line of a tool's standard error that says something, cut to kLongestReason bytes (never
// inside a UTF-8 sequence).
std::string FirstLine(std::string_view text) {
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.empty()) {
      start = end + 1;
      continue;
    }
    if (line.size() <= kLongestReason) return std::string(line);
    std::size_t cut = kLongestReason;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    return std::string(line.substr(0, cut)) + "…";
  }
  return "";
}

// What a run that failed, and that its compressor does not take in its stride, comes to in words.
base::Error Failure(const Tools& tools, const std::string& name, const std::string& path,
                    const platform::ProcessRun& run) {
  if (run.Stopped) return base::Error::New("stopped");
  if (run.StartError) {
    if (platform::NotExist(path)) {
      return base::Error::New(base::Format("the compressor %s is missing from %s", name, tools.BinDir));
    }
    return base::Error::New(base::Format("the compressor %s could not be started: %v", name, run.StartError));
  }
  if (run.TimedOut) {
    return base::Error::New(base::Format("the compressor %s ran longer than the tool time-out of %s", name,
                                         base::FormatDuration(tools.Timeout)));
  }
  const std::string said = FirstLine(run.Err);
  return base::Error::New(base::Format("the compressor %s failed: %s", name, said.empty() ? run.ExitText : said));
}

bool Failed(const platform::ProcessRun& run) {
  return run.StartError || run.TimedOut || run.Stopped || !run.ExitText.empty() || !run.Err.empty();
}

}  // namespace

ToolResult Execute(const Tools& tools, const std::string& name, const std::vector<std::string>& args,
                   std::stop_token stop, Expected expected) {
  const std::string path = base::JoinPath({tools.BinDir, name});
  platform::ProcessRun run = platform::RunProcess(path, args,
                                                  {.WorkDir = tools.BinDir,
                                                   .IdlePriority = true,
                                                   .OneThread = true,
                                                   .EndsWithCaller = true,
                                                   .Limits = {tools.Timeout, std::move(stop)}});
  if (!Failed(run)) return {std::move(run.Out), base::Error()};
  const bool mayExpect = !run.StartError && !run.TimedOut && !run.Stopped;
  const Taken taken = mayExpect && expected ? expected(run) : Taken::AsFailure;
  if (taken != Taken::AsFailure) {
    logging::With("std", run.Out)
        .With("err", run.Err)
        .Debug("[cmd] %s: as expected, %s", path, run.ExitText.empty() ? "exit status 0" : run.ExitText);
    if (taken == Taken::AsOutcome) return {std::string(), base::Error::New(FirstLine(run.Err))};
    return {std::move(run.Out), base::Error()};
  }
  const base::Error failure = Failure(tools, name, path, run);
  // A stop was asked for (a shutdown, Ctrl-C): the tool did not fail.
  if (run.Stopped) {
    logging::Info("[cmd] %s: %s", path, failure);
  } else {
    logging::With("std", std::move(run.Out)).With("err", std::move(run.Err)).Error("[cmd] %s: %s", path, failure);
  }
  return {std::string(), failure};
}

}  // namespace img
