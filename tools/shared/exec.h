#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/descriptor.h"
#include "base/error.h"

// Hand-over to another program, for the tools that put a Debian program to work after preparing its input.
namespace tools {

// A file that lives in memory only and stays open as long as the object lives, written through its path,
// Path(), and handed by that path to a program that ReplaceProcess starts. Nothing reaches the disk and
// nothing is left behind, however the process ends. Used by one thread.
class MemoryFile {
 public:
  [[nodiscard]] static std::pair<MemoryFile, base::Error> Create(const std::string& name);

  // A path that opens the file anew, in this process and in the program that replaces it: /dev/fd/N.
  std::string Path() const;

 private:
  explicit MemoryFile(platform::Descriptor fd) : fd_(std::move(fd)) {}

  platform::Descriptor fd_;
};

// Replaces this process with `program` (an absolute path) run with `args` after its name, no shell in
// between. Standard streams and MemoryFiles are passed on, so the program's output, messages and exit status
// become this process's own. Returns only when the program could not be started.
base::Error ReplaceProcess(const std::string& program, const std::vector<std::string>& args);

}  // namespace tools
