#pragma once

#include <string>
#include <vector>

#include "platform/child_process.h"

namespace platform {

// The system's half of RunProcess (child_process.cpp holds the part every system shares): starts program
// as RunProcess says and fills run with how it went, StartError when it could not be started.
void RunChild(const std::string& program, const std::vector<std::string>& args, const ChildOptions& options,
              ProcessRun& run);

}  // namespace platform
