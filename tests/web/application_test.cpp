#include "web/application.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "http/recorded_answer.h"
#include "http/server.h"
#include "img/thumbnail.h"
#include "support/http_client.h"
#include "task/task_fixture.h"

namespace web {
namespace {

using testing::HasSubstr;
using testing::Not;
using testing_support::HTTPResponse;
using testing_support::ReadFile;
using testing_support::WriteFile;

cfg::Config ConfigFor(const std::string& cacheDir, const std::string& binDir) {
  cfg::Config config;
  config.CacheDir = cacheDir;
  config.BinDir = binDir;
  return config;
}

// An application on a cache folder of its own, served on a loopback port by its own route table.
class Served {
 public:
  Served(const std::string& cacheDir, const std::string& binDir)
      : app_(ConfigFor(cacheDir, binDir), 2), engine_(Router(app_)), server_(*engine_) {
    EXPECT_TRUE(app_.Manager().OpenJournal().Ok());
    EXPECT_TRUE(server_.Start({"127.0.0.1", 0}).Ok());
  }
  ~Served() { server_.Stop(); }

  HTTPResponse Get(const std::string& target) { return testing_support::Request(server_.Port(), "GET", target); }
  HTTPResponse Post(const std::string& target, const std::string& body) {
    return testing_support::Request(server_.Port(), "POST", target, body, {{"Content-Type", "application/json"}});
  }
  // GET target run by the route table alone, with waiting allowed (as on the handler pool) or not (as on an
  // I/O thread); nullopt when the handler postponed it.
  std::optional<RecordedAnswer> Run(const std::string& target, bool mayWait) {
    http::Request request;
    request.Method = "GET";
    request.Target = request.Path = target;
    http::Context ctx(request);
    ctx.SetMayWait(mayWait);
    const http::Router::Route* route = engine_->Route(ctx);
    if (route && !engine_->Run(ctx, *route)) return std::nullopt;
    return RecordedAnswer(ctx);
  }
  // GET /images once nothing waits or runs any more.
  std::string ImagesWhenIdle() {
    for (int i = 0; i < 1000 && Get("/queue").Body != R"({"running":[],"waiting":[]})"; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Get("/images").Body;
  }

 private:
  // The order of these members matters: the engine is built from the application and the server
  // from the engine, and they are destroyed in reverse.
  Application app_;
  std::unique_ptr<http::Engine> engine_;
  http::Server server_;
};

class Applications : public task_testing::TaskTest {
 protected:
  Applications() { tools_.AddAllWritingZeros(100); }

  std::string Cache(const std::string& name) const { return temp_ / name; }
  std::string Bin() const { return temp_ / "bin"; }
};

TEST_F(Applications, TwoInOneProcessEachKeepTheirOwnImagesBackupsAndHistory) {
  const std::string image = MakeImage("a.png", "png");
  Served first(Cache("first"), Bin());
  Served second(Cache("second"), Bin());

  const HTTPResponse included = first.Post("/include", R"({"paths":[")" + images_ + R"("]})");
  EXPECT_EQ(included.Status, 200);
  EXPECT_THAT(included.Body, HasSubstr(R"("id":"1")"));
  EXPECT_EQ(second.Get("/images").Body, R"({"files":[]})");

  EXPECT_EQ(first.Post("/compress", R"({"ids":[],"option":{}})").Body, R"({"ack":true})");
  EXPECT_THAT(first.ImagesWhenIdle(), HasSubstr(R"("compressedSize":100)"));
  EXPECT_EQ(std::filesystem::file_size(image), 100u);
  EXPECT_EQ(first.Get("/image/1/original").Body.size(), 1000u);

  EXPECT_THAT(first.Get("/history").Body, HasSubstr(R"("backupBytes":1000)"));
  EXPECT_THAT(second.Get("/history").Body, HasSubstr(R"("backupBytes":0)"));
  EXPECT_EQ(second.Get("/image/1/original").Status, 404);
}

// The handlers answer what the manager refused, beside the success, and nothing lost.
TEST_F(Applications, ARestoreRefusedForANewerFileSaysWhyByIdentifier) {
  const std::string image = MakeImage("a.png", "png");
  Served served(Cache("served"), Bin());
  served.Post("/include", R"({"paths":[")" + image + R"("]})");
  served.Post("/compress", R"({"ids":["1"],"option":{}})");
  ASSERT_THAT(served.ImagesWhenIdle(), HasSubstr(R"("compressedSize":100)"));
  WriteFile(image, "edited by someone else");

  EXPECT_EQ(served.Post("/restore", R"({"ids":["1"]})").Body,
            R"({"refused":{"1":"changed since it was compressed"},"success":true})");
  EXPECT_EQ(ReadFile(image), "edited by someone else");
  EXPECT_THAT(served.Get("/history").Body, HasSubstr(R"("backupBytes":1000)"));
  EXPECT_EQ(served.Get("/image/1/bogus").Status, 404);
  EXPECT_THAT(served.Get("/images").Body, Not(HasSubstr(R"("files":[])")));
}

// A file answer given on an I/O thread is the one the pool gives; a thumbnail still to be made is left to
// the pool, and served from the I/O thread once made.
TEST_F(Applications, ImageAnswersWithoutWaitingAreThoseWithWaiting) {
  // Noise, so that the fake tools' flat picture of its size makes it smaller.
  InstallToolsWritingPNG(32);
  const std::string png = PNGBytes(32, true);
  WriteFile(images_ + "/a.png", png);
  Served served(Cache("served"), Bin());
  served.Post("/include", R"({"paths":[")" + images_ + R"("]})");
  EXPECT_FALSE(served.Run("/image/1/thumbnail", false));
  ASSERT_TRUE(served.Run("/image/1/thumbnail", true));
  // The flat picture scores far under any floor.
  served.Post("/compress", R"({"ids":["1"],"option":{"minScore":0}})");
  ASSERT_THAT(served.ImagesWhenIdle(), HasSubstr("\"compressedSize\":" + std::to_string(PNGBytes(32, false).size())));

  for (const char* target :
       {"/image/1/original", "/image/1/compressed", "/image/1/thumbnail", "/image/1/bogus", "/image/2/original"}) {
    const std::optional<RecordedAnswer> onLoop = served.Run(target, false);
    const std::optional<RecordedAnswer> onPool = served.Run(target, true);
    ASSERT_TRUE(onLoop && onPool) << target;
    EXPECT_EQ(onLoop->Status, onPool->Status) << target;
    EXPECT_EQ(onLoop->Header("Content-Type"), onPool->Header("Content-Type")) << target;
    EXPECT_EQ(onLoop->Body, onPool->Body) << target;
  }
  EXPECT_EQ(served.Run("/image/1/original", false)->Body, png);
  EXPECT_EQ(served.Run("/image/1/compressed", false)->Body, PNGBytes(32, false));
}

}  // namespace
}  // namespace web
