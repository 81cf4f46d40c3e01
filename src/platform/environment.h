#pragma once

#include <string>
#include <utility>

#include "base/error.h"

// The process's environment variables. Safe from any thread while nothing changes the environment.
namespace platform {

// The value of the variable `name`, or "" when it is not set.
std::string EnvironmentValue(const char* name);

// The process's working folder, absolute.
[[nodiscard]] std::pair<std::string, base::Error> WorkingFolder();

// The absolute path of the running program's file, or "" when the system cannot say.
std::string ExecutablePath();

}  // namespace platform
