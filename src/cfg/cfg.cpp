/*
 * Builds the starting configuration from the environment, before any option is applied to it, and
 * renders a configuration as one line of text.
 */
#include "cfg/cfg.h"

#include "platform/environment.h"
#include "platform/user.h"
#include "util/duration.h"
#include "util/path.h"
#include "util/text.h"

namespace cfg {

Config DefaultConfig() {
  Config c;
  c.CacheDir = util::UserCacheFolder("zorv");
  c.BinDir = util::path::SlashJoin({platform::EnvironmentValue(kWorkspaceVariable), "src"});
  // Any non-empty value switches this on, even "0" or "false".
  c.Debug = !platform::EnvironmentValue(kDebugVariable).empty();
  c.ToolTimeout = kDefaultToolTimeout;
  return c;
}

std::string Config::ToString() const {
  return "{CacheDir:" + util::Quote(CacheDir) + " BinDir:" + util::Quote(BinDir) +
         " Debug:" + (Debug ? "true" : "false") + " ToolTimeout:" + util::FormatDuration(ToolTimeout) + "}";
}

}  // namespace cfg
