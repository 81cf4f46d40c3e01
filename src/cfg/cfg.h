#pragma once

#include <chrono>
#include <string>

namespace cfg {

// The server's configuration: the defaults, then what the options change. Filled in during start-up and
// then handed to the application, which never changes it.
struct Config {
  std::string CacheDir;
  std::string BinDir;
  bool Debug = false;
  // How long one run of a compressor may take before it is ended; zero means no limit.
  std::chrono::nanoseconds ToolTimeout{0};

  // The record as the first start-up line shows it:
  // {CacheDir:"/home/ann/.cache/zorv" BinDir:"src" Debug:false ToolTimeout:30m0s}.
  std::string ToString() const;
};

// The defaults taken from the environment: CacheDir the user's own cache folder for zorv (see
// platform::UserCacheFolder), BinDir the tool folder installed with zorv (see ToolFolderCandidates), Debug
// when "zorv_debug" is non-empty; ToolTimeout 30 minutes.
Config DefaultConfig();

// The environment variable naming a developer's workspace, whose "src" folder is the last default BinDir.
inline constexpr const char* kWorkspaceVariable = "ZORV_WORKSPACE";
inline constexpr const char* kDebugVariable = "zorv_debug";
inline constexpr std::chrono::minutes kDefaultToolTimeout{30};

}  // namespace cfg
