#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

// Pointing a person at the front end: the page's address and opening it in the desktop's browser.
namespace web {

// The address of the page for a server listening on host (as the -host option gives it; empty for
// loopback) and port: "http://localhost:8080/" for loopback and wildcard hosts, else the host itself.
std::string PageAddress(std::string_view host, int32_t port);

// Opens url with the desktop's opener on a thread of its own; a failure is logged as a
// warning, never fatal. The thread is joined when the object goes. Made once, by main.
class BrowserLauncher {
 public:
  explicit BrowserLauncher(std::string url);

 private:
  std::jthread thread_;
};

}  // namespace web
