// libFuzzer target: a command line (arguments split at NULs) through the server's option set, and each
// argument through the duration reader, whose durations must read back from their written form.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cfg/flags.h"
#include "base/duration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (std::size_t start = 0; start <= input.size();) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    args.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  cfg::FlagSet flags("zorv");
  flags.Int("port", 8080, "server port");
  flags.String("binDir", "", "dir for image processing executables");
  flags.String("cacheDir", "", "dir for image backup and thumbnails");
  flags.String("host", "", "address to listen on");
  flags.Duration("toolTimeout", std::chrono::minutes(30), "longest run of one compressor");
  (void)flags.Parse(args);
  (void)flags.Usage();
  for (const std::string& arg : args) {
    auto [duration, err] = base::ParseDuration(arg);
    if (err) continue;
    auto [again, againErr] = base::ParseDuration(base::FormatDuration(duration));
    if (againErr || again != duration) std::abort();
  }
  return 0;
}
