#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cfg {

// Where a tool folder installed with zorv is looked for when -binDir names none, in this order: "tools"
// beside the executable (scripts/run.sh's layout and the Windows packages'), "../lib/zorv/tools" from it
// (the Debian package's), and the workspace variable's "src" (a developer's checkout). Pure.
std::vector<std::string> ToolFolderCandidates(std::string_view executablePath, std::string_view workspace);

// The first candidate that isFolder accepts; the last one when none does, so that a missing tool folder
// shows with the path that was meant.
std::string ChooseToolFolder(const std::vector<std::string>& candidates,
                             const std::function<bool(const std::string&)>& isFolder);

}  // namespace cfg
