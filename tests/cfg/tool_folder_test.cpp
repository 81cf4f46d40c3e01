#include "cfg/tool_folder.h"

#include <gtest/gtest.h>

#include <set>

#include "base/path.h"

namespace {

// The program's own folders in the platform's spelling, the workspace's with slashes as before.
TEST(ToolFolder, LooksBesideTheProgramThenInItsLibFolderThenInTheWorkspace) {
  EXPECT_EQ(cfg::ToolFolderCandidates("/opt/zorv/zorv", "/home/ann/ws"),
            (std::vector<std::string>{base::CleanPath("/opt/zorv/tools"), base::CleanPath("/opt/lib/zorv/tools"),
                                      "/home/ann/ws/src"}));
  EXPECT_EQ(
      cfg::ToolFolderCandidates("/usr/bin/zorv", ""),
      (std::vector<std::string>{base::CleanPath("/usr/bin/tools"), base::CleanPath("/usr/lib/zorv/tools"), "src"}));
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
