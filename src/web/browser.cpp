#include "web/browser.h"

#include "img/process.h"
#include "log/log.h"
#include "util/look_path.h"

namespace web {

namespace {

void open(const std::string& url) {
  auto [opener, err] = util::LookPath("xdg-open");
  if (err) return logging::Warn("open %v: %v", url, err);
  const img::ProcessRun run = img::RunProcess(opener, {url}, "");
  if (run.startError) return logging::Warn("open %v: %v", url, run.startError);
  if (!run.exitText.empty()) logging::With("err", run.err).Warn("open %v: %v %v", url, opener, run.exitText);
}

}  // namespace

std::string PageAddress(std::string_view host, int32_t port) {
  std::string name(host);
  if (name.empty() || name == "0.0.0.0" || name == "::" || name == "[::]") name = "localhost";
  if (name.find(':') != std::string::npos && name.front() != '[') name = "[" + name + "]";
  return "http://" + name + ":" + std::to_string(port) + "/";
}

BrowserLauncher::BrowserLauncher(std::string url) : thread_([url = std::move(url)] { open(url); }) {}

}  // namespace web
