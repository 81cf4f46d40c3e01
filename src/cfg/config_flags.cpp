/*
 * Keeps pointers into the flag set, which must outlive this object, and copies the parsed values
 * over a configuration.
 */
#include "cfg/config_flags.h"

namespace cfg {

ConfigFlags::ConfigFlags(FlagSet& flags)
    : binDir_(flags.String("binDir", "", "dir for image processing executables")),
      cacheDir_(flags.String("cacheDir", "", "dir for image backup and thumbnails")),
      toolTimeout_(flags.Duration("toolTimeout", kDefaultToolTimeout,
                                  "longest run of one compressor, e.g. 90s or 10m (0: no limit)")) {}

void ConfigFlags::ApplyTo(Config& config) const {
  if (!binDir_->empty()) config.BinDir = *binDir_;
  if (!cacheDir_->empty()) config.CacheDir = *cacheDir_;
  // Copied unconditionally, since 0 is a valid choice meaning no limit.
  config.ToolTimeout = *toolTimeout_;
}

}  // namespace cfg
