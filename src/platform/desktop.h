#pragma once

#include <string>

#include "base/error.h"

// The desktop the user works at.
namespace platform {

// Opens url in the desktop's default browser, at normal priority and with no stream of the server's
// attached, and waits for the opener (not the browser) to end. The error says why it did not open, for a
// log line. Any thread may call it.
[[nodiscard]] base::Error OpenInBrowser(const std::string& url);

}  // namespace platform
