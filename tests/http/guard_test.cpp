#include "http/guard.h"

#include <gtest/gtest.h>

namespace {

TEST(Guard, KnowsLoopbackHosts) {
  for (const char* host : {"localhost", "LOCALHOST:8080", "localhost.", "127.0.0.1", "127.1.2.3:80", "[::1]", "[::1]:8080",
                           "[0:0:0:0:0:0:0:1]:1"})
    EXPECT_TRUE(http::IsLoopbackHost(host)) << host;
  for (const char* host : {"", "example.com", "localhost.example.com", "128.0.0.1", "[::2]", "[::1", "0.0.0.0",
                           "127.0.0.1.nip.io", "[::1]x"})
    EXPECT_FALSE(http::IsLoopbackHost(host)) << host;
}

TEST(Guard, RefusesForeignHostAndCrossSiteOrigins) {
  struct Case {
    std::string method;
    http::Headers headers;
    bool check_host;
    bool refused;
  } cases[] = {
      {"GET", {{"Host", "evil.example"}}, true, true},
      {"GET", {{"Host", "evil.example"}}, false, false},
      {"GET", {}, true, false},
      {"GET", {{"Origin", "null"}}, true, false},
      {"POST", {{"Origin", "null"}}, false, true},
      {"POST", {{"Origin", "https://evil.example"}}, false, true},
      {"POST", {{"Origin", "HTTP://user@evil.example:80"}}, false, true},
      {"POST", {{"Origin", "http://localhost:5173"}}, true, false},
      {"POST", {{"Origin", "http://127.0.0.1"}}, true, false},
      {"POST", {{"Origin", "http://[::1]:3000"}}, true, false},
      {"POST", {{"Origin", "file://"}}, true, false},
      {"POST", {{"Origin", "app://zorv"}}, true, false},
      {"POST", {}, true, false},
  };
  for (const auto& c : cases) {
    std::string what = c.method + (c.headers.empty() ? "" : " " + c.headers[0].second);
    EXPECT_EQ(!http::RefusalReason(c.method, c.headers, c.check_host).empty(), c.refused) << what;
  }
}

}  // namespace
