/*
 * Checks which requests are refused because of their Host, Origin, Upgrade and Sec-Fetch-Site
 * headers. One test covers the recognition of loopback hosts, the other gives complete header sets
 * to RefusalReason, where an empty reason lets the request through.
 */
#include "http/guard.h"

#include <gtest/gtest.h>

namespace {

// Letter case, a port and a final dot do not matter, and every 127.x.x.x address tried counts. The
// second list holds near misses: names that merely begin like a loopback host, a bracket left open
// and text after the closing bracket.
TEST(Guard, KnowsLoopbackHosts) {
  for (const char* host : {"localhost", "LOCALHOST:8080", "localhost.", "127.0.0.1", "127.1.2.3:80", "[::1]",
                           "[::1]:8080", "[0:0:0:0:0:0:0:1]:1"})
    EXPECT_TRUE(http::IsLoopbackHost(host)) << host;
  for (const char* host : {"", "example.com", "localhost.example.com", "128.0.0.1", "[::2]", "[::1", "0.0.0.0",
                           "127.0.0.1.nip.io", "[::1]x"})
    EXPECT_FALSE(http::IsLoopbackHost(host)) << host;
}

TEST(Guard, RefusesForeignHostsOriginsAndCrossSiteFetches) {
  const http::Header websocket{"Upgrade", "websocket"};
  struct Case {
    std::string Method;
    http::Headers Headers;
    bool CheckHost;
    bool Refused;
  } cases[] = {
      {"GET", {{"Host", "evil.example"}}, true, true},
      {"GET", {{"Host", "evil.example"}}, false, false},
      {"GET", {}, true, false},
      {"GET", {{"Origin", "null"}}, true, false},
      {"GET", {{"Origin", "https://evil.example"}}, true, false},
      {"POST", {{"Origin", "null"}}, false, true},
      {"POST", {{"Origin", "https://evil.example"}}, false, true},
      {"POST", {{"Origin", "HTTP://user@evil.example:80"}}, false, true},
      {"POST", {{"Origin", "http://localhost:5173"}}, true, false},
      {"POST", {{"Origin", "http://127.0.0.1"}}, true, false},
      {"POST", {{"Origin", "http://[::1]:3000"}}, true, false},
      {"POST", {{"Origin", "file://"}}, true, false},
      {"POST", {{"Origin", "app://zorv"}}, true, false},
      {"POST", {}, true, false},
      // The page zorv serves on an address given with -host sends its own origin.
      {"POST", {{"Origin", "http://192.168.1.5:8080"}, {"Host", "192.168.1.5:8080"}}, false, false},
      {"POST", {{"Origin", "http://My-Box:8080"}, {"Host", "my-box:8080"}}, false, false},
      {"POST", {{"Origin", "http://192.168.1.5:9999"}, {"Host", "192.168.1.5:8080"}}, false, true},
      // A WebSocket handshake follows the POST rule, but for null, which the handshake refuses itself.
      {"GET", {{"Origin", "https://evil.example"}, websocket}, false, true},
      {"GET", {{"Origin", "http://evil.example"}, {"Upgrade", "WebSocket"}}, false, true},
      {"GET", {{"Origin", "http://localhost:3000"}, websocket}, true, false},
      {"GET", {{"Origin", "http://box:8080"}, {"Host", "box:8080"}, websocket}, false, false},
      {"GET", {{"Origin", "file://"}, websocket}, true, false},
      {"GET", {{"Origin", "null"}, websocket}, true, false},
      // Fetch metadata: only a cross-site request is refused, whatever its method.
      {"GET", {{"Sec-Fetch-Site", "cross-site"}}, true, true},
      {"HEAD", {{"Sec-Fetch-Site", "Cross-Site"}}, false, true},
      {"POST", {{"Sec-Fetch-Site", "cross-site"}, {"Origin", "http://localhost"}}, true, true},
      {"GET", {{"Sec-Fetch-Site", "same-origin"}}, true, false},
      {"GET", {{"Sec-Fetch-Site", "same-site"}}, true, false},
      {"GET", {{"Sec-Fetch-Site", "none"}}, true, false},
  };
  for (const auto& c : cases) {
    std::string what = c.Method;
    // All headers go into the label, since many cases differ only in the second one.
    for (const auto& [name, value] : c.Headers) what += " " + name + ": " + value;
    // Only whether there is a reason is compared, so its wording can change without touching this
    // table.
    EXPECT_EQ(!http::RefusalReason(c.Method, c.Headers, c.CheckHost).empty(), c.Refused) << what;
  }
}

}  // namespace
