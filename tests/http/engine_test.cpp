/*
 * Drives the engine without a socket: a test builds a request, has it routed and run, and looks at
 * the answer left in the context. The fixture registers a few small routes, one for each behaviour
 * under test, such as a handler that writes nothing or one that throws.
 */
#include "http/engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "http/recorded_answer.h"

namespace {

using testing::HasSubstr;

// What a connection does with a request it read whole: route it, then run the route's chain.
void Handle(const http::Engine& engine, http::Context& ctx) {
  // With a null route no handler runs, so the answer must already be in the context.
  if (const http::Router::Route* route = engine.Route(ctx)) engine.Run(ctx, *route);
}

struct PathList {
  std::vector<std::string> Paths;
};
const auto kPathList = http::Record<PathList>("PathList").Texts("paths", &PathList::Paths);

class EngineTest : public testing::Test {
 protected:
  EngineTest() {
    engine_.GET("/info", "Info", [](http::Context& c) { c.JSON(200, http::JSONValue::Map{{"ack", true}}); });
    engine_.GET("/image/:id/:type", "Image", [](http::Context& c) {
      c.JSON(200, http::JSONValue::Map{{"id", c.Param("id")}, {"type", c.Param("type")}});
    });
    engine_.POST("/include", "Include", [](http::Context& c) {
      PathList body;
      // A failed bind has already set the answer, so the handler must return without writing one
      // of its own.
      if (!c.BindJSON(kPathList, body)) return;
      c.JSON(200, http::JSONValue::Map{{"paths", body.Paths}});
    });
    engine_.POST("/silent", "Silent", [](http::Context&) {});
    engine_.GET("/fail", "Fail", [](http::Context&) { throw std::runtime_error("boom"); });
    // Throws after answering, which leaves a status that can no longer be changed for the client.
    engine_.GET("/fail-late", "FailLate", [](http::Context& c) {
      c.JSON(200, http::JSONValue::Map{});
      throw std::runtime_error("late");
    });
  }

  // T is what the client gets and LoggedStatus what the context reports afterwards. They differ
  // when a handler fails after it has answered.
  struct Answer {
    RecordedAnswer T;
    int LoggedStatus;
    std::vector<std::string> Errors;
  };
  Answer Run(std::string method, std::string path, std::string body = "", std::string query = "") {
    http::Request r;
    r.Method = std::move(method);
    r.Path = std::move(path);
    r.Target = r.Path;
    r.Query = std::move(query);
    r.Body = std::move(body);
    r.Headers = {{"Host", "localhost"}};
    http::Context ctx(r);
    // Standard output is captured only to keep the run's own printing out of the test report; the
    // text is thrown away.
    testing::internal::CaptureStdout();
    Handle(engine_, ctx);
    testing::internal::GetCapturedStdout();
    return {RecordedAnswer(ctx), ctx.Status(), ctx.Errors()};
  }

  http::Engine engine_;
};

TEST_F(EngineTest, RoutesToHandlersWithDecodedParams) {
  auto a = Run("GET", "/image/7/a b");
  EXPECT_EQ(a.T.Status, 200);
  EXPECT_EQ(a.T.Body, R"({"id":"7","type":"a b"})");
  auto s = Run("POST", "/silent");
  EXPECT_EQ(s.T.Status, 200);
  // A handler that writes nothing still yields a finished 200, so the client is not left waiting.
  EXPECT_TRUE(s.T.Written);
  EXPECT_EQ(s.T.Body, "");
}

TEST_F(EngineTest, BindingFailureAbortsWith400AndRecordsTheError) {
  auto ok = Run("POST", "/include", R"({"Paths":["/a&b"]})");
  EXPECT_EQ(ok.T.Body, R"({"paths":["/a\u0026b"]})");
  auto empty = Run("POST", "/include", "");
  EXPECT_EQ(empty.T.Status, 400);
  EXPECT_EQ(empty.T.Body, "");
  EXPECT_EQ(empty.T.ContentLength, 0u);
  EXPECT_TRUE(empty.T.Headers.empty());
  ASSERT_EQ(empty.Errors.size(), 1u);
  EXPECT_FALSE(empty.Errors[0].empty());
  // Null binds without error and leaves the list empty, which is written as [] and not as null.
  EXPECT_EQ(Run("POST", "/include", "null").T.Body, R"({"paths":[]})");
}

TEST_F(EngineTest, RedirectsAndNotFound) {
  // The query must survive the redirect. A GET gets 301, but a POST gets 307, which tells the
  // client to repeat the same method and body.
  auto get = Run("GET", "/info/", "", "a=1");
  EXPECT_EQ(get.T.Status, 301);
  EXPECT_EQ(get.T.Header("Location"), "/info?a=1");
  auto post = Run("POST", "/include/");
  EXPECT_EQ(post.T.Status, 307);
  EXPECT_EQ(post.T.Header("Location"), "/include");
  EXPECT_EQ(post.T.Body, "");
  EXPECT_EQ(Run("GET", "/image/5/").T.Header("Location"), "/image/5");
  // The path is held decoded, so the space has to be encoded again for the Location header.
  EXPECT_EQ(Run("GET", "/image/a b/").T.Header("Location"), "/image/a%20b");
  // A known path with another method is a 404 like an unknown one, HEAD is not answered by the GET
  // route, and the case of a path counts.
  for (auto [method, path] : std::vector<std::pair<std::string, std::string>>{
           {"POST", "/info"}, {"HEAD", "/info"}, {"DELETE", "/info"}, {"GET", "/Info"}}) {
    auto a = Run(method, path);
    EXPECT_EQ(a.T.Status, 404) << method << path;
    EXPECT_EQ(a.T.Body, "404 page not found");
    EXPECT_EQ(a.T.Header("Content-Type"), "text/plain");
  }
}

TEST_F(EngineTest, RecoversFromHandlerFailures) {
  // One capture spans both failures, so the report below holds the output of the two runs.
  testing::internal::CaptureStderr();
  auto early = Run("GET", "/fail");
  auto late = Run("GET", "/fail-late");
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(early.T.Status, 500);
  EXPECT_EQ(early.T.Body, "");
  EXPECT_EQ(early.LoggedStatus, 500);
  EXPECT_EQ(late.T.Status, 200);  // the client keeps what was sent
  EXPECT_EQ(late.LoggedStatus, 500);
  // The report quotes the request line and its headers before the exception's text, so a failure
  // can be traced to its request.
  EXPECT_THAT(report, HasSubstr("[Recovery] panic recovered:\nGET /fail HTTP/1.1\r\nHost: localhost\r\n\nboom\n"));
  // Standard error is no terminal here: no colour.
  EXPECT_THAT(report, testing::Not(HasSubstr("\x1b[")));
}

TEST_F(EngineTest, RefusesForeignHostsOnlyWhileOnLoopback) {
  http::Request r;
  r.Method = "GET";
  r.Path = "/info";
  r.Headers = {{"Host", "attacker.example"}};
  // The same request runs under both settings, each time in a new context because the context
  // holds the answer. The foreign host gets 403 on loopback and 200 otherwise.
  for (bool loopback : {true, false}) {
    engine_.CheckHost(loopback);
    http::Context ctx(r);
    testing::internal::CaptureStdout();
    Handle(engine_, ctx);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ctx.Answer().Status, loopback ? 403 : 200);
  }
}

}  // namespace
