#pragma once

#include <chrono>
#include <string>

namespace testing_support {

// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  // path() joined with a relative name.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Whole-file helpers for fixtures.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content, unsigned mode = 0644);
// The names in folder, sorted and separated by blanks; empty for a missing folder.
std::string ListFolder(const std::string& folder);
// Moves the file's modification time on, as an edit that keeps the content would.
void Touch(const std::string& path);

// A named pipe at path through which a fake tool says it reached some point (`echo > PATH`), and the test
// waits for that without polling. Held open for both ends, so the tool's write never blocks.
class FifoSignal {
 public:
  explicit FifoSignal(const std::string& path);
  ~FifoSignal();
  FifoSignal(const FifoSignal&) = delete;
  FifoSignal& operator=(const FifoSignal&) = delete;
  // True once a line arrived (consumed), false when none came within timeout.
  bool Wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));

 private:
  int fd_ = -1;
};

}  // namespace testing_support
