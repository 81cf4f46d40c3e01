// What the cache folder's lock file says of the zorv holding it, read back as the outside text it is.
#include "cli/session.h"

#include <gtest/gtest.h>

namespace {

TEST(CLISession, OnlyAServerHolderWithADecimalPortNamesAPort) {
  const std::pair<std::string, std::optional<int>> cases[] = {
      {cli::ServerHolder(8080), 8080}, {"server 1", 1},
      {"server ", std::nullopt},       {"server 80x", std::nullopt},
      {"server -80", std::nullopt},    {"server 123456", std::nullopt},
      {"compress", std::nullopt},      {"", std::nullopt},
  };
  for (const auto& [holder, port] : cases) EXPECT_EQ(cli::ServerPortOf(holder), port) << holder;
}

}  // namespace
