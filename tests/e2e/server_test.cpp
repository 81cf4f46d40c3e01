// The built server over real sockets: start-up, the engine's fixed answers, refusals and failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>
#include <sys/socket.h>

#include "support/server_process.h"
#include "support/test_support.h"
#include "support/ws_client.h"

namespace {

using testing::HasSubstr;
using testing::MatchesRegex;
using testing_support::ChildProcess;
using testing_support::Request;
using testing_support::ServerProcess;

TEST(E2EServer, WritesTheStartupLinesAndAnswersInfo) {
  testing_support::TempDir dir;
  ServerProcess server({"-cacheDir", dir.Path(), "-binDir", "/opt/tools", "-toolTimeout", "90s"},
                       {{"ZORV_WORKSPACE", "/ignored"}});
  // Standard output is a pipe here: plain text, no colour codes.
  EXPECT_EQ(server.WaitForLine("Server Starting..."), "  INFO[0000] Server Starting...       ");
  EXPECT_THAT(server.WaitForLine("CacheDir"),
              HasSubstr("{CacheDir:\"" + dir.Path() + "\" BinDir:\"/opt/tools\" Debug:false ToolTimeout:1m30s}"));
  EXPECT_THAT(server.WaitForLine("port="), HasSubstr("port=" + std::to_string(server.Port())));

  auto r = Request(server.Port(), "GET", "/info", "", {{"X-Forwarded-For", " 10.0.0.7 , 10.0.0.1"}});
  EXPECT_EQ(r.Status, 200);
  EXPECT_EQ(r.Header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(r.Body, "{\"ack\":true}");
  // Standard output is a pipe: no colours, only the two reset codes.
  const std::string line = server.WaitForLine("/info");
  EXPECT_TRUE(std::regex_match(line, std::regex("\\[zorv\\] [0-9]{4}/[0-9]{2}/[0-9]{2} - [0-9]{2}:[0-9]{2}:[0-9]{2} "
                                                "\\| 200 \\| +[0-9.]+(ns|\xC2\xB5s|ms|s) "
                                                "\\|        10\\.0\\.0\\.7 \\|  GET     /info")))
      << line;
}

TEST(E2EServer, AnswersUnroutedRequestsWithRedirectsAnd404) {
  ServerProcess server;
  struct Case {
    std::string Method, Target;
    int Status;
    std::string Location;
  } cases[] = {
      {"GET", "/info/", 301, "/info"}, {"GET", "/info/?a=b", 301, "/info?a=b"},
      {"POST", "/info/", 404, ""},     {"POST", "/info", 404, ""},
      {"HEAD", "/info", 404, ""},      {"OPTIONS", "/info", 404, ""},
      {"GET", "/INFO", 404, ""},       {"GET", "/ui", 404, ""},
      {"HEAD", "/", 404, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Method + " " + c.Target);
    auto r = Request(server.Port(), c.Method, c.Target);
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.Header("Location"), c.Location);
    if (c.Status == 404 && c.Method != "HEAD") {
      EXPECT_EQ(r.Header("Content-Type"), "text/plain");
      EXPECT_EQ(r.Body, "404 page not found");
    }
  }
  auto redirect = Request(server.Port(), "GET", "/info/");
  EXPECT_EQ(redirect.Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(redirect.Body, "<a href=\"/info\">Moved Permanently</a>.\n\n");
  // Redirects are not logged; the 404s are.
  Request(server.Port(), "GET", "/last");
  server.WaitForLine("/last");
  EXPECT_THAT(server.Stdout(), testing::Not(HasSubstr("GET     /info/")));
  EXPECT_THAT(server.Stdout(), HasSubstr("| 404 |"));
}

TEST(E2EServer, BindingFailureAnswers400AndLogsTheDecoderError) {
  ServerProcess server;
  auto r = Request(server.Port(), "POST", "/include", "");
  EXPECT_EQ(r.Status, 400);
  EXPECT_EQ(r.Body, "");
  EXPECT_FALSE(r.HasHeader("Content-Type"));
  std::string line = server.WaitForLine("/include");
  EXPECT_THAT(line, HasSubstr("| 400 |"));
  EXPECT_THAT(line, HasSubstr("|  POST     /include"));
  EXPECT_FALSE(server.WaitForLine("Error #01: ").empty());
}

// Every refusal rule, on the routes of each kind: the page, a JSON answer, a file answer, a POST and the
// event channel.
TEST(E2EServer, RefusesForeignHostsOriginsAndCrossSiteRequestsOnEveryRoute) {
  ServerProcess server;
  const std::string ids = R"({"ids":[]})";
  struct Case {
    std::string Method, Target;
    std::vector<std::pair<std::string, std::string>> Headers;
    int Status;
  } cases[] = {
      {"GET", "/info", {{"Host", "localhost:8080"}}, 200},
      {"GET", "/info", {{"Host", "127.0.0.2"}}, 200},
      {"GET", "/info", {{"Host", "[::1]:1"}}, 200},
      {"GET", "/info", {{"Host", "evil.example:8080"}}, 403},
      {"GET", "/info", {{"Host", "localhost.evil.example"}}, 403},
      {"GET", "/", {{"Host", "evil.example"}}, 403},
      {"GET", "/ws", {{"Host", "evil.example"}, {"Origin", "http://localhost"}}, 403},
      {"POST", "/remove", {{"Origin", "null"}}, 403},
      {"POST", "/remove", {{"Origin", "https://evil.example"}}, 403},
      {"POST", "/remove", {{"Origin", "http://localhost:3000"}}, 200},
      {"POST", "/remove", {{"Origin", "file://"}}, 200},
      {"POST", "/remove", {{"Origin", "app://front"}}, 200},
      {"POST", "/info", {{"Origin", "https://evil.example"}}, 403},
      {"GET", "/ws", {{"Origin", "https://evil.example"}}, 403},
      {"GET", "/ws", {{"Origin", "http://evil.example:8080"}, {"Sec-Fetch-Site", "cross-site"}}, 403},
      {"GET", "/ws", {{"Origin", "http://localhost:3000"}}, 101},
      {"GET", "/ws", {{"Origin", "file://"}}, 101},
      {"GET", "/ws", {{"Origin", "http://127.0.0.1"}, {"Sec-Fetch-Site", "same-site"}}, 101},
      {"GET", "/ws", {{"Origin", "http://localhost"}, {"Sec-Fetch-Site", "cross-site"}}, 403},
      {"GET", "/", {{"Sec-Fetch-Site", "cross-site"}}, 403},
      {"GET", "/", {{"Sec-Fetch-Site", "none"}}, 200},
      {"GET", "/", {{"Sec-Fetch-Site", "same-origin"}}, 200},
      {"GET", "/image/1/original", {{"Sec-Fetch-Site", "cross-site"}}, 403},
      {"GET", "/image/1/original", {{"Sec-Fetch-Site", "same-site"}}, 404},
      {"GET", "/info", {{"Sec-Fetch-Site", "cross-site"}}, 403},
      {"HEAD", "/info", {{"Sec-Fetch-Site", "cross-site"}}, 403},
      {"POST", "/remove", {{"Sec-Fetch-Site", "cross-site"}}, 403},
      {"POST", "/remove", {{"Sec-Fetch-Site", "same-origin"}, {"Origin", "http://127.0.0.1"}}, 200},
  };
  for (const auto& c : cases) {
    std::string what = c.Method + " " + c.Target;
    for (const auto& [name, value] : c.Headers) what += ", " + name + ": " + value;
    SCOPED_TRACE(what);
    const testing_support::HTTPResponse r =
        c.Target == "/ws"
            ? testing_support::ParseResponse(testing_support::WsClient(server.Port()).Handshake(c.Headers))
            : Request(server.Port(), c.Method, c.Target, c.Method == "POST" ? ids : "", c.Headers);
    EXPECT_EQ(r.Status, c.Status);
    if (c.Status == 403) {
      EXPECT_EQ(r.Header("Content-Type"), "text/plain; charset=utf-8");
      if (c.Method != "HEAD") {
        EXPECT_THAT(r.Body, HasSubstr("forbidden"));
      }
    }
  }
  EXPECT_THAT(server.WaitForLine("Error #01: forbidden: origin null"), HasSubstr("origin null"));
  EXPECT_THAT(server.WaitForLine("Error #01: forbidden: cross-site"), HasSubstr("cross-site request"));
}

TEST(E2EServer, HostCheckIsOffOnANonLoopbackAddressAndThePageMayUseItsOwnOrigin) {
  ServerProcess server({"-host", "0.0.0.0"});
  const std::vector<std::pair<std::string, std::string>> own = {{"Host", "my-machine:8080"},
                                                                {"Origin", "http://my-machine:8080"}};
  EXPECT_EQ(Request(server.Port(), "GET", "/info", "", {{"Host", "my-machine:8080"}}).Status, 200);
  EXPECT_EQ(Request(server.Port(), "POST", "/remove", R"({"ids":[]})", own).Status, 200);
  EXPECT_EQ(Request(server.Port(), "POST", "/remove", R"({"ids":[]})",
                    {{"Host", "my-machine:8080"}, {"Origin", "http://other-machine:8080"}})
                .Status,
            403);
  EXPECT_EQ(Request(server.Port(), "POST", "/info", "", {{"Origin", "null"}}).Status, 403);
  EXPECT_EQ(testing_support::WsClient(server.Port()).Handshake(own).substr(0, 12), "HTTP/1.1 101");
}

// Each request is followed, in the same bytes, by a second one that is answered only when the first's
// framing was sound: a refused first request leaves the connection closed after one answer.
TEST(E2EServer, RefusesAmbiguousFramingAndClosesTheConnection) {
  ServerProcess server;
  const std::string next = "GET /info HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
  const std::string post = "POST /remove HTTP/1.1\r\nHost: localhost\r\n";
  const std::string chunkedIDs = "a\r\n{\"ids\":[]}\r\n0\r\n\r\n";
  struct Case {
    std::string Name, Request;
    int Status;
    int Answers;
  } cases[] = {
      {"chunked", post + "Transfer-Encoding: chunked\r\n\r\n" + chunkedIDs, 200, 2},
      {"bogus coding", post + "Transfer-Encoding: bogus\r\n\r\n", 400, 1},
      {"gzip alone", post + "Transfer-Encoding: gzip\r\n\r\n", 400, 1},
      {"identity", post + "Transfer-Encoding: identity\r\n\r\n", 400, 1},
      {"chunked then gzip", post + "Transfer-Encoding: chunked, gzip\r\n\r\n", 400, 1},
      {"chunked twice", post + "Transfer-Encoding: chunked, chunked\r\n\r\n" + chunkedIDs, 400, 1},
      {"empty coding", post + "Transfer-Encoding: ,\r\n\r\n", 400, 1},
      {"gzip before chunked", post + "Transfer-Encoding: gzip, chunked\r\n\r\n" + chunkedIDs, 501, 1},
      {"codings on two lines", post + "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" + chunkedIDs, 501,
       1},
      {"length and chunked", post + "Content-Length: 10\r\nTransfer-Encoding: chunked\r\n\r\n" + chunkedIDs, 400, 1},
      {"coding in HTTP/1.0", "POST /remove HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n" + chunkedIDs, 400, 1},
      {"two hosts", "GET /info HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: evil.example\r\n\r\n", 400, 1},
      {"no host", "GET /info HTTP/1.1\r\n\r\n", 400, 1},
      {"HTTP/1.0 without host", "GET /info HTTP/1.0\r\n\r\n", 200, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const testing_support::RawAnswers got = testing_support::RawExchangeKeepingOpen(server.Port(), c.Request + next);
    EXPECT_TRUE(got.Closed);
    EXPECT_EQ(testing_support::ParseResponse(got.Bytes).Status, c.Status);
    int answers = 0;
    for (std::size_t at = got.Bytes.find("HTTP/1."); at != std::string::npos; at = got.Bytes.find("HTTP/1.", at + 1))
      ++answers;
    EXPECT_EQ(answers, c.Answers) << got.Bytes;
    if (c.Status >= 400) {
      EXPECT_THAT(got.Bytes, HasSubstr("\r\nConnection: close\r\n"));
    }
  }
  EXPECT_THAT(server.WaitForLine("Error #01: transfer coding not implemented"), HasSubstr("not implemented"));
}

TEST(E2EServer, KeepsConnectionsAliveAndAnswersPipelinedRequestsInOrder) {
  ServerProcess server;
  const std::string raw =
      testing_support::RawExchange(server.Port(),
                                   "HEAD /info HTTP/1.1\r\nHost: localhost\r\n\r\n"
                                   "GET /info HTTP/1.1\r\nHost: localhost\r\n\r\n"
                                   "GET /nothing HTTP/1.1\r\nHost: localhost\r\n\r\n"
                                   "GET /info HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
  // The answer to HEAD has no body, so the next answer follows its head at once.
  const std::size_t headEnd = raw.find("\r\n\r\n");
  ASSERT_NE(headEnd, std::string::npos);
  EXPECT_EQ(raw.substr(0, 12), "HTTP/1.1 404");
  EXPECT_EQ(raw.substr(headEnd + 4, 12), "HTTP/1.1 200");
  const auto first = raw.find("{\"ack\":true}");
  const auto second = raw.find("404 page not found");
  const auto third = raw.rfind("{\"ack\":true}");
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
}

TEST(E2EServer, BadRequestsGetA4xxAndTheServerGoesOn) {
  ServerProcess server;
  for (std::string raw : {std::string("NOT A REQUEST\r\n\r\n"), std::string("GET /a%zz HTTP/1.1\r\nHost: x\r\n\r\n"),
                          "GET / HTTP/1.1\r\nHost: localhost\r\nX-Big: " + std::string(2 << 20, 'a') + "\r\n\r\n",
                          std::string("POST /info HTTP/1.1\r\nHost: localhost\r\nContent-Length: 10\r\n\r\nabc")}) {
    std::string got = testing_support::RawExchange(server.Port(), raw);
    if (!got.empty()) {
      EXPECT_THAT(got.substr(0, 12), MatchesRegex("HTTP/1.1 4[0-9][0-9]"));
    }
  }
  EXPECT_EQ(Request(server.Port(), "GET", "/info").Status, 200);
  EXPECT_THAT(server.WaitForLine("/a%zz"), HasSubstr("| 400 "));
}

TEST(E2EServer, DebugModeWritesTheEngineLinesOnStandardError) {
  ServerProcess server({}, {{"zorv_debug", "0"}});
  Request(server.Port(), "GET", "/info/");
  server.WaitForLine("Debug:true");
  for (int i = 0; i < 100 && server.Stderr().find("redirecting") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::string err = server.Stderr();
  EXPECT_THAT(err, HasSubstr("GET    /info                     --> web.Info (3 handlers)\n"));
  EXPECT_THAT(err, HasSubstr("Listening and serving HTTP on :" + std::to_string(server.Port()) + "\n"));
  EXPECT_THAT(err, HasSubstr("redirecting request 301: /info/ --> /info\n"));
}

TEST(E2EServer, EndsWithStatus2OnOptionErrorsAndServingFailures) {
  const std::string usage =
      "Usage of " ZORV_BINARY
      ":\n"
      "  -binDir string\n    \tdir for image processing executables\n"
      "  -cacheDir string\n    \tdir for image backup and thumbnails\n"
      "  -host string\n    \taddress to listen on (default loopback only)\n"
      "  -open\n    \topen the front end in the default browser\n"
      "  -port int\n    \tserver port (default 8080)\n"
      "  -toolTimeout duration\n    \tlongest run of one compressor, e.g. 90s or 10m (0: no limit) (default 30m0s)\n";
  struct Case {
    std::vector<std::string> Args;
    std::string StderrPart;
  } cases[] = {
      {{"-h"}, usage},
      {{"--help"}, usage},
      {{"-nope"}, "flag provided but not defined: -nope\n" + usage},
      {{"-port"}, "flag needs an argument: -port\n"},
      {{"-port", "08080"}, "invalid value \"08080\" for flag -port"},
      {{"-port=70000"}, "cannot serve on port 70000: listen tcp: address :70000: invalid port"},
  };
  testing_support::TempDir cacheHome;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args[0]);
    ChildProcess child(ZORV_BINARY, c.Args, {{"XDG_CACHE_HOME", cacheHome.Path()}});
    EXPECT_EQ(child.Wait(), 2);
    EXPECT_THAT(child.Stderr(), HasSubstr(c.StderrPart));
  }
}

TEST(E2EServer, ASecondInstanceOnTheSamePortEndsWithStatus2) {
  ServerProcess first;
  testing_support::TempDir cacheHome;
  ChildProcess second(ZORV_BINARY, {"-port", std::to_string(first.Port())}, {{"XDG_CACHE_HOME", cacheHome.Path()}});
  EXPECT_EQ(second.Wait(), 2);
  const std::string port = std::to_string(first.Port());
  EXPECT_EQ(second.Stderr(), "cannot serve on port " + port + ": listen tcp 127.0.0.1:" + port +
                                 ": bind: Address already in use (choose another with -port)\n");
  EXPECT_EQ(Request(first.Port(), "GET", "/info").Status, 200);
}

TEST(E2EServer, PortZeroLetsTheSystemChooseAndTheStartupLineSaysZero) {
  ServerProcess server({"-port", "0"});
  // Port 0: the OS picks one; the start-up line still says 0.
  EXPECT_THAT(server.WaitForLine("port="), HasSubstr("port=0"));
}

}  // namespace
