#pragma once

#include <chrono>
#include <string>

#include "cfg/cfg.h"
#include "cfg/flags.h"

namespace cfg {

// The options that change the configuration, the same for the server and every subcommand: -binDir,
// -cacheDir and -toolTimeout. Added to a flag set, read back into a configuration once it was parsed.
class ConfigFlags {
 public:
  explicit ConfigFlags(FlagSet& flags);
  // A non-empty -binDir or -cacheDir replaces the configuration's; -toolTimeout always does.
  void ApplyTo(Config& config) const;

 private:
  const std::string* binDir_;
  const std::string* cacheDir_;
  const std::chrono::nanoseconds* toolTimeout_;
};

}  // namespace cfg
