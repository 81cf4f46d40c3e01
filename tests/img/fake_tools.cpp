/*
 * Writes the shell scripts that stand in for tools and reads back what they recorded. Scripts
 * append to one calls file but overwrite the cwd and args files, so calls add up until ClearCalls
 * while the other two describe the latest run. The records lie beside the tool folder, not in it.
 */
#include "fake_tools.h"

#include <sstream>

namespace img_testing {

using testing_support::ReadFile;
using testing_support::WriteFile;

FakeTools::FakeTools() : dir_(tmp_ / "bin"), tools_{dir_} {
  ClearCalls();
  WriteFile(dir_ + "/.keep", "");
}

void FakeTools::Add(const std::string& name, const std::string& body, unsigned mode) const {
  // Recording comes before the body, so a body that fails or hangs is recorded too.
  const std::string script =
      "#!/bin/sh\n"
      "{ printf '%s' \"${0##*/}\"; printf ' %s' \"$@\"; printf '\\n'; } >> '" +
      tmp_ / "calls" + "'\n" + "printf '%s' \"$PWD\" > '" + tmp_ / "cwd" + "'\n" + "printf '%s\\0' \"$@\" > '" +
      tmp_ / "args" + "'\n" + body + "\n";
  WriteFile(dir_ + "/" + name, script, mode);
}

void FakeTools::ClearCalls() const { WriteFile(tmp_ / "calls", ""); }

std::vector<std::string> FakeTools::Calls() const {
  std::vector<std::string> calls;
  std::istringstream in(ReadFile(tmp_ / "calls"));
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  return calls;
}

std::string FakeTools::LastWorkingDir() const { return ReadFile(tmp_ / "cwd"); }

std::vector<std::string> FakeTools::LastArgs() const {
  std::vector<std::string> args;
  std::istringstream in(ReadFile(tmp_ / "args"));
  for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
  return args;
}

}  // namespace img_testing
