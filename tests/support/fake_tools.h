#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace testing_support {

// A tool folder of shell scripts playing the compressors, for every test that runs them. Each script
// records its call (its name and arguments, exactly, and its working folder), finds the input and the
// output in its own tool's argument order ($in, and $out, which is empty for cjpeg-mod, as it writes to
// standard output), then runs the body it was given.
class FakeTools {
 public:
  // In a temporary folder of its own.
  FakeTools();
  // In dir, made if missing.
  explicit FakeTools(std::string dir);
  FakeTools(const FakeTools&) = delete;
  FakeTools& operator=(const FakeTools&) = delete;

  const std::string& Dir() const { return dir_; }

  // The tool called name runs body.
  void Add(const std::string& name, const std::string& body, unsigned mode = 0755) const;
  // Every compressor runs body.
  void AddAll(const std::string& body) const;
  // Every compressor writes what the shell command producer prints as its output; advpng and advdef,
  // which rewrite their input in place, leave it as it is.
  void AddAllWriting(const std::string& producer) const;
  // The same with an output of size zero bytes.
  void AddAllWritingZeros(int size) const;

  void ClearCalls() const;
  // One line per call so far: the tool's name and its arguments separated by blanks.
  std::vector<std::string> Calls() const;
  // The same as one text, each line ending in a line feed.
  std::string CallLog() const;
  // The working folder of the last call.
  std::string LastWorkingDir() const;
  // The arguments of the last call, exactly, recorded NUL-separated.
  std::vector<std::string> LastArgs() const;

 private:
  std::unique_ptr<TempDir> own_;
  std::string dir_;
};

}  // namespace testing_support
