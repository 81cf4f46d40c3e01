// The part of child_process.h that is the same on every system.
#include "platform/child_process.h"

#include "platform/run_child.h"

namespace platform {

ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& args, const ChildOptions& options) {
  ProcessRun run;
  if (options.Limits.Stop.stop_requested()) {
    run.Stopped = true;
    run.StartError = base::Error::New("stopped");
    return run;
  }
  RunChild(program, args, options, run);
  return run;
}

}  // namespace platform
