/*
 * Builds the page's address and opens it from a separate thread, so the caller need not wait for
 * the desktop.
 */
#include "web/browser.h"

#include "log/log.h"
#include "platform/desktop.h"
#include "base/text.h"

namespace web {

std::string PageAddress(std::string_view host, int32_t port) {
  std::string name(host);
  if (name.empty() || name == "0.0.0.0" || name == "::" || name == "[::]") name = "localhost";
  return "http://" + base::BracketHost(name) + ":" + std::to_string(port) + "/";
}

BrowserLauncher::BrowserLauncher(std::string url)
    : thread_([url = std::move(url)] {
        if (base::Error err = platform::OpenInBrowser(url)) logging::Warn("open %v: %v", url, err);
      }) {}

}  // namespace web
