#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "platform/descriptor.h"

// Hand-over to another program, for the tools that put a Debian program to work after preparing its input.
namespace tools {

// A file that lives as long as the object, written and then handed to a program by its path, Path(). On
// Linux it is in memory only, and nothing is left behind however the process ends; on Windows it is a file
// in the temporary folder, removed when the object goes. Used by one thread.
class MemoryFile {
 public:
  [[nodiscard]] static std::pair<MemoryFile, base::Error> Create(const std::string& name, std::string_view bytes);
  MemoryFile(MemoryFile&& other) noexcept;
  MemoryFile& operator=(MemoryFile&&) = delete;
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile();

  // A path that opens the file, in this process and in the program it hands over to.
  const std::string& Path() const { return path_; }

 private:
  MemoryFile(platform::Descriptor fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}

  platform::Descriptor fd_;  // on Linux the file, whose /dev/fd path Path() is; unused on Windows
  std::string path_;
};

// The Debian program `name` that a tool hands over to: /usr/bin/NAME on Linux; on Windows, whose tool
// folder carries its own builds of them, NAME.exe in the folder "debian" beside the running program.
std::string DebianProgram(std::string_view name);

// Runs `program` (an absolute path) with `args` after its name, no shell in between; its standard output
// and error are this process's. `input`, when given, is all it reads on its standard input, else it reads
// this process's. On Linux the program replaces this process, so its messages and exit status become
// this process's own, and HandOver returns only when it could not be started. Windows cannot replace a
// process: there HandOver waits for the program and returns its exit status, for main to return.
[[nodiscard]] std::pair<int, base::Error> HandOver(const std::string& program, const std::vector<std::string>& args,
                                                   const std::optional<std::string_view>& input = std::nullopt);

}  // namespace tools
