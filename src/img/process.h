#pragma once

#include <string>
#include <vector>

#include "util/error.h"

// Child processes, one platform file each (process_posix.cpp here). RunProcess blocks the calling
// thread until the child has exited; any number of threads may run children at once.
namespace img {

// How one child process went.
struct ProcessRun {
  util::Error startError;  // set when the program could not be started; nothing else is then filled in
  std::string exitText;    // empty for exit status 0, else "exit status N" or how the child was ended
  std::string out;         // everything written to standard output
  std::string err;         // everything written to standard error
};

// The executable file of the tool `name` in the folder `dir`.
std::string ToolExecutable(const std::string& dir, const std::string& name);

// Runs `program` (a relative name is taken from the caller's working directory) with `args` after the
// program name, no shell in between, in the folder `workDir` (the caller's own when empty), with empty
// standard input and both output streams captured whole. There is no time limit.
ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workDir);

}  // namespace img
