#include "cfg/tool_folder.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "base/path.h"

namespace {

// The folders beside the program are in the system's own form ("\\" on Windows); the workspace's stays as given.
TEST(ToolFolder, LooksBesideTheProgramThenInItsLibFolderThenInTheWorkspace) {
  const auto native = [](std::string_view path) { return base::CleanPath(path); };
  EXPECT_EQ(cfg::ToolFolderCandidates("/opt/zorv/zorv", "/home/ann/ws"),
            (std::vector<std::string>{native("/opt/zorv/tools"), native("/opt/lib/zorv/tools"), "/home/ann/ws/src"}));
  EXPECT_EQ(cfg::ToolFolderCandidates("/usr/bin/zorv", ""),
            (std::vector<std::string>{native("/usr/bin/tools"), native("/usr/lib/zorv/tools"), "src"}));
  // A program whose path the system cannot tell has the workspace only.
  EXPECT_EQ(cfg::ToolFolderCandidates("", "/ws"), (std::vector<std::string>{"/ws/src"}));
}

TEST(ToolFolder, TakesTheFirstFolderThatExistsElseTheLastCandidate) {
  const std::vector<std::string> candidates = {"/a/tools", "/lib/zorv/tools", "ws/src"};
  struct Case {
    std::set<std::string> Existing;
    std::string Want;
  } cases[] = {
      {{"/a/tools", "/lib/zorv/tools"}, "/a/tools"},
      {{"/lib/zorv/tools", "ws/src"}, "/lib/zorv/tools"},
      {{"ws/src"}, "ws/src"},
      {{}, "ws/src"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cfg::ChooseToolFolder(candidates, [&c](const std::string& p) { return c.Existing.contains(p); }), c.Want);
  }
}

}  // namespace
