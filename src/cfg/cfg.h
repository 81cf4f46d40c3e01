#pragma once

#include <string>

namespace cfg {

// The server's configuration. Written only during start-up (defaults, then option overrides) and
// read without locking afterwards; readers read the field they need at each use.
struct Config {
  std::string CacheDir;
  std::string BinDir;
  bool Debug = false;

  // The record as the first start-up line shows it: {CacheDir:"/tmp" BinDir:"src" Debug:false}.
  std::string ToString() const;
};

// The defaults taken from the environment: CacheDir "/tmp", BinDir the workspace variable joined with
// "src", Debug when "zorv_debug" is non-empty.
Config DefaultConfig();

extern Config CFG;

// The environment variable naming a developer's workspace, whose "src" folder is the default BinDir.
inline constexpr const char* kWorkspaceVariable = "ZORV_WORKSPACE";
inline constexpr const char* kDebugVariable = "zorv_debug";

}  // namespace cfg
