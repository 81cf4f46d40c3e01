#pragma once

#include <chrono>
#include <stop_token>
#include <string>
#include <vector>

#include "util/error.h"

// Child processes, one platform file each (process_posix.cpp here). RunProcess blocks the calling
// thread until the child has exited; any number of threads may run children at once.
namespace img {

// What may end a child before it is done: a time limit (zero: none) and a stop request. Either ends the
// child together with every process it started.
struct RunLimits {
  std::chrono::nanoseconds timeout{0};
  std::stop_token stop;
};

// How one child process went.
struct ProcessRun {
  util::Error startError;  // set when the program could not be started; nothing else is then filled in
  std::string exitText;    // empty for exit status 0, else "exit status N" or how the child was ended
  std::string out;         // everything written to standard output
  std::string err;         // everything written to standard error
  bool timedOut = false;   // ended because it ran longer than the time limit
  bool stopped = false;    // ended, or never started, because a stop was requested
};

// The executable file of the tool `name` in the folder `dir`.
std::string ToolExecutable(const std::string& dir, const std::string& name);

// Runs `program` (a relative name is taken from the caller's working directory) with `args` after the
// program name, no shell in between, in the folder `workDir` (the caller's own when empty), with empty
// standard input and both output streams captured whole. The child leads a process group of its own and
// runs at the lowest scheduling priority, so that a batch of compressions never slows the server or the
// desktop down; within `limits` it is ended with everything it started.
ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workDir, const RunLimits& limits = {});

}  // namespace img
