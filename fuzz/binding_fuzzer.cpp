// libFuzzer target: any bytes as a request body, bound into each record shape the endpoints take.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "http/binding.h"

namespace {

struct Paths {
  std::vector<std::string> Paths;
};
struct Option {
  std::string OutputDir;
  std::string Format;
};
struct IDsAndOption {
  std::vector<std::string> IDs;
  Option Option;
};

// Each record ties a JSON key to the member that receives its value.
const auto kPaths = http::Record<Paths>("PathList").Texts("paths", &Paths::Paths);
const auto kOption =
    http::Record<Option>("Option").Text("outputDir", &Option::OutputDir).Text("format", &Option::Format);
// Built from kOption, so it must stay below it: constants in one source file are initialised in
// the order they are written.
const auto kIDsAndOption = http::Record<IDsAndOption>("IDsAndOption")
                               .Texts("ids", &IDsAndOption::IDs)
                               .Nested("option", &IDsAndOption::Option, kOption);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  // Both results are dropped because a refused body is an ordinary outcome; the target looks for
  // crashes, whatever the input.
  Paths paths;
  (void)http::BindJSON(body, kPaths, paths);
  IDsAndOption request;
  (void)http::BindJSON(body, kIDsAndOption, request);
  return 0;
}
