#pragma once

#include <string>
#include <vector>

#include "img/compress.h"
#include "support/test_support.h"

namespace img_testing {

// A temporary tool folder. Each tool is a shell script that records its call and working folder, then
// runs the body it was given.
class FakeTools {
 public:
  FakeTools();
  FakeTools(const FakeTools&) = delete;
  FakeTools& operator=(const FakeTools&) = delete;

  const std::string& Dir() const { return dir_; }
  // The folder as the compressors take it, without a time-out.
  const img::Tools& Tools() const { return tools_; }
  void Add(const std::string& name, const std::string& body, unsigned mode = 0755) const;
  void ClearCalls() const;
  // One line per call so far: the tool name and its arguments separated by blanks.
  std::vector<std::string> Calls() const;
  // The working folder of the last call.
  std::string LastWorkingDir() const;
  // The arguments of the last call, exactly, recorded NUL-separated.
  std::vector<std::string> LastArgs() const;

 private:
  testing_support::TempDir tmp_;
  std::string dir_;
  img::Tools tools_;
};

}  // namespace img_testing
