#include "quality_search/search_and_write.h"

#include <cstdio>

#include "platform/files.h"
#include "quality_search/target_option.h"

namespace tools {

int SearchAndWrite(const char* program, const std::string& output, const LevelRange& range, int target,
                   std::size_t sizeLimit, const EncodeAtLevel& encode) {
  auto [best, err] = SearchLevels(range, target, sizeLimit, kMaxEncodes, encode);
  if (!err && !best) {
    std::fprintf(stderr, "%s\n", CannotReachMessage(target).c_str());
    return kCannotReachStatus;
  }
  if (!err) err = platform::WriteFile(output, best->Bytes, 0666);
  if (!err) return 0;
  std::fprintf(stderr, "%s: %s\n", program, err.Message().c_str());
  return 1;
}

}  // namespace tools
