// libFuzzer target: any bytes as a request body, bound into each record shape the endpoints take.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "http/binding.h"

namespace {

struct Paths {
  std::vector<std::string> paths;
};
struct Option {
  std::string outputDir;
  std::string format;
};
struct IdsAndOption {
  std::vector<std::string> ids;
  Option option;
};

const auto kPaths = http::Record<Paths>("PathList").Texts("paths", &Paths::paths);
const auto kOption =
    http::Record<Option>("Option").Text("outputDir", &Option::outputDir).Text("format", &Option::format);
const auto kIdsAndOption = http::Record<IdsAndOption>("IDsAndOption")
                               .Texts("ids", &IdsAndOption::ids)
                               .Nested("option", &IdsAndOption::option, kOption);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  Paths paths;
  (void)http::BindJSON(body, kPaths, paths);
  IdsAndOption request;
  (void)http::BindJSON(body, kIdsAndOption, request);
  return 0;
}
