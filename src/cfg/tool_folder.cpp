/*
 * Lists the places where the tools may be, then picks one through a caller-supplied folder test.
 */
#include "cfg/tool_folder.h"

#include "base/path.h"

namespace cfg {

std::vector<std::string> ToolFolderCandidates(std::string_view executablePath, std::string_view workspace) {
  std::vector<std::string> candidates;
  // An empty path would make DirName return "." and search the current folder.
  if (!executablePath.empty()) {
    const std::string folder = base::DirName(executablePath);
    candidates.push_back(base::JoinPath({folder, "tools"}));
    // For "/usr/bin/zorv" this cleans to "/usr/lib/zorv/tools".
    candidates.push_back(base::JoinPath({folder, "..", "lib", "zorv", "tools"}));
  }
  candidates.push_back(base::SlashJoin({workspace, "src"}));
  return candidates;
}

std::string ChooseToolFolder(const std::vector<std::string>& candidates,
                             const std::function<bool(const std::string&)>& isFolder) {
  for (const std::string& candidate : candidates) {
    if (isFolder(candidate)) return candidate;
  }
  // Needs a non-empty list, which ToolFolderCandidates ensures by adding the workspace entry
  // unconditionally.
  return candidates.back();
}

}  // namespace cfg
