#include "http/engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "http/recorded_answer.h"

namespace {

using testing::HasSubstr;

// What a connection does with a request it read whole: route it, then run the route's chain.
void Handle(const http::Engine& engine, http::Context& ctx) {
  if (const http::Router::Route* route = engine.Route(ctx)) engine.Run(ctx, *route);
}

struct PathList {
  std::vector<std::string> paths;
};
const auto kPathList = http::Record<PathList>("PathList").Texts("paths", &PathList::paths);

class EngineTest : public testing::Test {
 protected:
  EngineTest() {
    engine.GET("/info", "Info", [](http::Context& c) { c.JSON(200, http::Json::Map{{"ack", true}}); });
    engine.GET("/image/:id/:type", "Image", [](http::Context& c) {
      c.JSON(200, http::Json::Map{{"id", c.Param("id")}, {"type", c.Param("type")}});
    });
    engine.POST("/include", "Include", [](http::Context& c) {
      PathList body;
      if (!c.BindJSON(kPathList, body)) return;
      c.JSON(200, http::Json::Map{{"paths", body.paths}});
    });
    engine.POST("/silent", "Silent", [](http::Context&) {});
    engine.GET("/fail", "Fail", [](http::Context&) { throw std::runtime_error("boom"); });
    engine.GET("/fail-late", "FailLate", [](http::Context& c) {
      c.JSON(200, http::Json::Map{});
      throw std::runtime_error("late");
    });
  }

  struct Answer {
    RecordedAnswer t;
    int logged_status;
    std::vector<std::string> errors;
  };
  Answer Run(std::string method, std::string path, std::string body = "", std::string query = "") {
    http::Request r;
    r.method = std::move(method);
    r.path = std::move(path);
    r.target = r.path;
    r.query = std::move(query);
    r.body = std::move(body);
    r.headers = {{"Host", "localhost"}};
    http::Context ctx(r);
    testing::internal::CaptureStdout();
    Handle(engine, ctx);
    testing::internal::GetCapturedStdout();
    return {RecordedAnswer(ctx), ctx.status(), ctx.errors()};
  }

  http::Engine engine;
};

TEST_F(EngineTest, RoutesToHandlersWithDecodedParams) {
  auto a = Run("GET", "/image/7/a b");
  EXPECT_EQ(a.t.status, 200);
  EXPECT_EQ(a.t.body, R"({"id":"7","type":"a b"})");
  auto s = Run("POST", "/silent");
  EXPECT_EQ(s.t.status, 200);
  EXPECT_TRUE(s.t.written);
  EXPECT_EQ(s.t.body, "");
}

TEST_F(EngineTest, BindingFailureAbortsWith400AndRecordsTheError) {
  auto ok = Run("POST", "/include", R"({"Paths":["/a&b"]})");
  EXPECT_EQ(ok.t.body, R"({"paths":["/a\u0026b"]})");
  auto empty = Run("POST", "/include", "");
  EXPECT_EQ(empty.t.status, 400);
  EXPECT_EQ(empty.t.body, "");
  EXPECT_EQ(empty.t.content_length, 0u);
  EXPECT_TRUE(empty.t.headers.empty());
  ASSERT_EQ(empty.errors.size(), 1u);
  EXPECT_FALSE(empty.errors[0].empty());
  EXPECT_EQ(Run("POST", "/include", "null").t.body, R"({"paths":[]})");
}

TEST_F(EngineTest, RedirectsAndNotFound) {
  auto get = Run("GET", "/info/", "", "a=1");
  EXPECT_EQ(get.t.status, 301);
  EXPECT_EQ(get.t.Header("Location"), "/info?a=1");
  auto post = Run("POST", "/include/");
  EXPECT_EQ(post.t.status, 307);
  EXPECT_EQ(post.t.Header("Location"), "/include");
  EXPECT_EQ(post.t.body, "");
  EXPECT_EQ(Run("GET", "/image/5/").t.Header("Location"), "/image/5");
  EXPECT_EQ(Run("GET", "/image/a b/").t.Header("Location"), "/image/a%20b");
  for (auto [method, path] : std::vector<std::pair<std::string, std::string>>{
           {"POST", "/info"}, {"HEAD", "/info"}, {"DELETE", "/info"}, {"GET", "/Info"}}) {
    auto a = Run(method, path);
    EXPECT_EQ(a.t.status, 404) << method << path;
    EXPECT_EQ(a.t.body, "404 page not found");
    EXPECT_EQ(a.t.Header("Content-Type"), "text/plain");
  }
}

TEST_F(EngineTest, RecoversFromHandlerFailures) {
  testing::internal::CaptureStderr();
  auto early = Run("GET", "/fail");
  auto late = Run("GET", "/fail-late");
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(early.t.status, 500);
  EXPECT_EQ(early.t.body, "");
  EXPECT_EQ(early.logged_status, 500);
  EXPECT_EQ(late.t.status, 200);  // the client keeps what was sent
  EXPECT_EQ(late.logged_status, 500);
  EXPECT_THAT(report, HasSubstr("[Recovery] panic recovered:\nGET /fail HTTP/1.1\r\nHost: localhost\r\n\nboom\n"));
  EXPECT_THAT(report, HasSubstr("\n\n\x1b[31m"));
}

TEST_F(EngineTest, RefusesForeignHostsOnlyWhileOnLoopback) {
  http::Request r;
  r.method = "GET";
  r.path = "/info";
  r.headers = {{"Host", "attacker.example"}};
  for (bool loopback : {true, false}) {
    engine.CheckHost(loopback);
    http::Context ctx(r);
    testing::internal::CaptureStdout();
    Handle(engine, ctx);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ctx.answer().status, loopback ? 403 : 200);
  }
}

}  // namespace
