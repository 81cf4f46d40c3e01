#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/child_process.h"
#include "platform/descriptor.h"
#include "base/error.h"

// The POSIX half of child processes, shared by its two files: child_process_start_posix.cpp starts a
// child, child_process_posix.cpp collects its output and its end.
namespace platform {

// A started child: the server's end of its control socket, on which the launcher, which waits for the
// program, takes requests to end it; the pipe on which the launcher reports the program's wait status when
// it has ended; and the read ends of the program's two output streams (not open when discarded).
struct StartedChild {
  Descriptor Control;
  Descriptor Status;
  Descriptor Out;
  Descriptor Err;
};

// Starts program as RunProcess says and returns once it runs, or why it could not be started.
std::pair<StartedChild, base::Error> StartChild(const std::string& program, const std::vector<std::string>& args,
                                                const ChildOptions& options);

// Has the launcher end the program's whole process group at once. Any thread, while the child's
// descriptors are open.
void EndChild(const StartedChild& child);

}  // namespace platform
