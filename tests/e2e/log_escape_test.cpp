// The built server's standard output against a request path that carries terminal commands and line breaks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/server_process.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;

// Any web page can make the browser ask for such a path with an <img> tag; the refusal of the cross-site
// request is logged all the same. The path reaches the log as escapes on the request's own line.
TEST(E2ELogEscape, ARequestPathCannotWriteTerminalCommandsOrForgeLines) {
  testing_support::ServerProcess server;
  const std::string forged = "%1b%5b34m%20%20INFO%1b%5b0m%5b0000%5d%20forged";
  const std::string request = "GET /%1b%5d52;c;Zm9yZ2Vk%07%0a" + forged + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                              "Sec-Fetch-Site: cross-site\r\nConnection: close\r\n\r\n";
  EXPECT_THAT(testing_support::RawExchange(server.Port(), request), StartsWith("HTTP/1.1 403"));

  const std::string line = server.WaitForLine("forged");
  EXPECT_THAT(line, StartsWith("[zorv] "));
  EXPECT_THAT(line, HasSubstr("/\\x1b]52;c;Zm9yZ2Vk\\x07\\n\\x1b[34m  INFO\\x1b[0m[0000] forged"));
  const std::string out = server.Stdout();
  EXPECT_THAT(out, testing::Not(HasSubstr("\x1b]")));
  EXPECT_THAT(out, testing::Not(HasSubstr("\x07")));
  EXPECT_THAT(out, testing::Not(HasSubstr("\n\x1b[34m  INFO\x1b[0m[0000] forged")));
}

}  // namespace
