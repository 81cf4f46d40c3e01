#pragma once

#include <string>

// The process's environment variables. Safe from any thread while nothing changes the environment.
namespace platform {

// The value of the variable `name`, or "" when it is not set.
std::string EnvironmentValue(const char* name);

// The absolute path of the running program's file, or "" when the system cannot say.
std::string ExecutablePath();

}  // namespace platform
