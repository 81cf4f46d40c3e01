#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/child_process.h"
#include "platform/descriptor.h"
#include "util/error.h"

// The POSIX half of child processes, shared by its two files: child_process_start_posix.cpp starts a
// child, child_process_posix.cpp collects its output and its end.
namespace util::child_process {

using platform::Descriptor;

// A started child: its supervisor, which waits for the program and ends as it ended (exit status or
// signal), and the read ends of the program's two output streams (not open when discarded).
struct Started {
  pid_t Pid = 0;
  Descriptor Out;
  Descriptor Err;
};

// Starts program as RunProcess says and returns once it runs, or why it could not be started.
std::pair<Started, Error> Start(const std::string& program, const std::vector<std::string>& args,
                                const ChildOptions& options);

// Has the supervisor end the program's whole process group at once. Only while the supervisor is not yet
// reaped, so its identifier cannot have been handed to another process.
void End(pid_t supervisor);

}  // namespace util::child_process
