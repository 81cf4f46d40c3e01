#include "cfg/cfg.h"

#include "platform/environment.h"
#include "platform/user.h"
#include "util/duration.h"
#include "util/path.h"

namespace cfg {

namespace {

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

Config DefaultConfig() {
  Config c;
  c.CacheDir = util::UserCacheFolder("zorv");
  c.BinDir = util::path::SlashJoin({platform::EnvironmentValue(kWorkspaceVariable), "src"});
  c.Debug = !platform::EnvironmentValue(kDebugVariable).empty();
  c.ToolTimeout = kDefaultToolTimeout;
  return c;
}

std::string Config::ToString() const {
  return "{CacheDir:" + Quote(CacheDir) + " BinDir:" + Quote(BinDir) + " Debug:" + (Debug ? "true" : "false") +
         " ToolTimeout:" + util::FormatDuration(ToolTimeout) + "}";
}

Config CFG = DefaultConfig();

}  // namespace cfg
