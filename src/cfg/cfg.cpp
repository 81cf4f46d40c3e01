/*
 * Builds the start-up configuration from the environment and the executable's location, and writes
 * it out as one line.
 */
#include "cfg/cfg.h"

#include "cfg/tool_folder.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/user.h"
#include "base/duration.h"
#include "base/path.h"
#include "base/text.h"

namespace cfg {

Config DefaultConfig() {
  Config c;
  c.CacheDir = platform::UserCacheFolder("zorv");
  c.BinDir =
      ChooseToolFolder(ToolFolderCandidates(platform::ExecutablePath(), platform::EnvironmentValue(kWorkspaceVariable)),
                       [](const std::string& path) { return platform::OwnershipOf(path, true).first.IsDir; });
  // Any non-empty value switches this on, even "0" or "false".
  c.Debug = !platform::EnvironmentValue(kDebugVariable).empty();
  c.ToolTimeout = kDefaultToolTimeout;
  return c;
}

// Both paths are quoted, so control bytes in a folder name cannot break the line.
std::string Config::ToString() const {
  return "{CacheDir:" + base::Quote(CacheDir) + " BinDir:" + base::Quote(BinDir) +
         " Debug:" + (Debug ? "true" : "false") + " ToolTimeout:" + base::FormatDuration(ToolTimeout) + "}";
}

}  // namespace cfg
