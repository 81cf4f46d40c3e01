#pragma once

#include <chrono>
#include <stop_token>
#include <string>
#include <vector>

#include "base/error.h"

// Child processes, one platform file each (child_process_posix.cpp, child_process_win.cpp). RunProcess
// blocks the calling thread until the child has exited; any number of threads may run children at once.
namespace platform {

// What may end a child before it is done: a time limit (zero: none) and a stop request. Either ends the
// child together with every process it started.
struct RunLimits {
  std::chrono::nanoseconds Timeout{0};
  std::stop_token Stop;
};

// How a child is started and how long it may run.
struct ChildOptions {
  std::string WorkDir;          // its working folder; the caller's own when empty
  bool SearchPath = false;      // a bare program name is looked up in PATH
  bool IdlePriority = false;    // runs in the idle scheduling class: only on processor time nothing else wants
  bool OneThread = false;       // asked to compute on one thread (OMP_NUM_THREADS=1), for a caller that runs
                                // as many programs side by side as there are processors
  bool DiscardOutput = false;   // both output streams go to /dev/null, for a child whose own children
                                // (a browser) would hold captured streams open long after it ended
  bool EndsWithCaller = false;  // nothing of the child outlives the caller: when the calling process dies,
                                // even killed outright, the child is ended with everything it started, and
                                // what it started is ended when it ends (not for a browser, which stays)
  RunLimits Limits;
};

// How one child process went.
struct ProcessRun {
  base::Error StartError;  // set when the program could not be started; nothing else is then filled in
  std::string ExitText;    // empty for exit status 0, else "exit status N" or how the child was ended
  int ExitCode = -1;       // the exit status when the child exited by itself, else -1
  std::string Out;         // everything written to standard output
  std::string Err;         // everything written to standard error
  bool TimedOut = false;   // ended because it ran longer than the time limit
  bool Stopped = false;    // ended, or never started, because a stop was requested
};

// Runs `program` (a relative name is taken from the caller's working folder, unless SearchPath) with
// `args` after the program name, no shell in between, with every signal at its default, empty standard
// input, no other descriptor of the caller's, and both output streams captured whole (unless discarded).
// The child runs in a process group of its own (on Windows a Job Object, and a program name without an
// extension is an ".exe"); within the limits it is ended with everything it started.
ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& args,
                      const ChildOptions& options = {});

}  // namespace platform
