// zorv.exe of the Windows build under Wine, driven from Linux over loopback, with fake_tool.exe of the
// Windows build in every compressor's place: start-up and the log, the image endpoints and their events,
// thumbnails decoded by the imaging component, file answers, the tool time-out, a stop on Ctrl-C, a port
// already taken, and paths with spaces and non-ASCII names. Wine's own settings (WINEPREFIX, a running
// wineserver) come from the environment.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "support/server_process.h"
#include "support/test_support.h"
#include "support/ws_client.h"
#include "wine/wine_support.h"

namespace {

using testing::HasSubstr;
using testing_support::ReadFile;
using testing_support::Request;
using testing_support::ServerProcess;
using testing_support::TempDir;
using testing_support::WriteFile;
using testing_support::WsClient;
using wine_test::Field;
using wine_test::JSONText;
using wine_test::ReadTexts;
using wine_test::WinPath;

std::string FakeImage(char fill) { return std::string("\x89PNG\r\n\x1a\n", 8) + std::string(92, fill); }

// A folder of fake tools, each following its plan; pngquant-mod also records its arguments.
class WineServer {
 public:
  explicit WineServer(const std::vector<std::string>& options = {}, const std::string& gifsiclePlan = "") {
    std::filesystem::create_directories(Images());
    const std::string tools = root_ / "tools";
    std::filesystem::create_directories(tools);
    const std::string copyToOutput = "copy $last $after:-o 10\n";
    const std::vector<std::pair<std::string, std::string>> plans = {
        {"pngquant-mod", "record " + WinPath(root_ / "args") + "\ncopy $1 $strip:--output= 10\n"},
        {"advpng", ""},
        {"advdef", ""},
        {"cjpeg-mod", "copy $last - 10\n"},
        {"gifsicle", gifsiclePlan.empty() ? copyToOutput : gifsiclePlan},
        {"cwebp", copyToOutput},
        {"gif2webp", copyToOutput}};
    for (const auto& [name, plan] : plans) {
      std::filesystem::copy_file(ZORV_FAKE_TOOL, tools + "/" + name + ".exe");
      WriteFile(tools + "/" + name + ".plan", plan);
    }
    std::vector<std::string> args = {"-binDir", WinPath(tools), "-cacheDir", WinPath(root_ / "cache")};
    args.insert(args.end(), options.begin(), options.end());
    server_ = std::make_unique<ServerProcess>(args, testing_support::EnvVars{{"WINEDEBUG", "-all"}},
                                              std::vector<std::string>{"/usr/bin/wine"});
  }

  const TempDir& Root() const { return root_; }
  std::string Images() const { return root_ / "images"; }
  ServerProcess& Process() { return *server_; }
  int Port() const { return server_->Port(); }
  testing_support::HTTPResponse Post(const std::string& path, const std::string& body) {
    return Request(Port(), "POST", path, body);
  }
  testing_support::HTTPResponse Get(const std::string& target,
                                    const std::vector<std::pair<std::string, std::string>>& headers = {}) {
    return Request(Port(), "GET", target, "", headers);
  }
  // Registers the images under path; returns the answer.
  std::string Include(const std::string& path) {
    return Post("/include", "{\"paths\":[" + JSONText(WinPath(path)) + "]}").Body;
  }

 private:
  TempDir root_;
  std::unique_ptr<ServerProcess> server_;
};

TEST(Wine, StartsWithItsLogServesAndStopsOnCtrlC) {
  WineServer server;
  const std::string port = std::to_string(server.Port());
  EXPECT_THAT(server.Process().WaitForLine("Server Starting"), HasSubstr("INFO"));
  EXPECT_THAT(server.Process().WaitForLine("in a browser"), HasSubstr("open http://localhost:" + port + "/"));
  EXPECT_EQ(server.Get("/info").Status, 200);
  const auto page = server.Get("/");
  EXPECT_EQ(page.Status, 200);
  EXPECT_THAT(page.Header("Content-Type"), HasSubstr("text/html"));
  EXPECT_THAT(server.Process().WaitForLine("/info"), HasSubstr("200"));
  server.Process().Signal(SIGINT);
  EXPECT_EQ(server.Process().Wait(std::chrono::seconds(30)), 0);
  EXPECT_THAT(server.Process().Stdout(), HasSubstr("Server Stopping... (Interrupt)"));
}

TEST(Wine, ASecondServerOnTheSamePortEndsWithStatus2) {
  WineServer first;
  WineServer second({"-port", std::to_string(first.Port())});
  EXPECT_EQ(second.Process().Wait(std::chrono::seconds(30)), 2);
  EXPECT_THAT(second.Process().Stderr(), HasSubstr("listen"));
  EXPECT_EQ(first.Get("/info").Status, 200);
}

// A folder with a space and an image with non-ASCII letters: the path reaches the tool exactly, the
// compression is undone and the image forgotten, with the events on the WebSocket.
TEST(Wine, CompressesRestoresAndRemovesUnusualPathsWithEvents) {
  WineServer server;
  const std::string folder = server.Images() + "/my photos";
  const std::string image = folder + "/\xc3\xbcn\xc3\xaf code.png";
  WriteFile(image, FakeImage('u'));
  const std::string included = server.Include(folder);
  EXPECT_THAT(included, HasSubstr("\"path\":" + JSONText(WinPath(image))));
  const std::string id = Field(included, "id");
  ASSERT_FALSE(id.empty()) << included;

  WsClient ws(server.Port());
  ASSERT_TRUE(ws.Open());
  EXPECT_EQ(server.Post("/compress", "{\"ids\":[\"" + id + "\"]}").Body, "{\"ack\":true}");
  const std::vector<std::string> events = ReadTexts(ws, 2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], "{\"kind\":\"COMPRESS_START\",\"payload\":{\"id\":\"" + id + "\"}}");
  EXPECT_EQ(events[1], "{\"kind\":\"COMPRESS_SUCCESS\",\"payload\":{\"compressed_size\":10,\"id\":\"" + id + "\"}}")
      << server.Process().Stdout();
  EXPECT_EQ(ReadFile(image), FakeImage('u').substr(0, 10));

  const std::string args = ReadFile(server.Root() / "args");
  EXPECT_EQ(args.substr(0, args.find('\0')), WinPath(image));

  EXPECT_EQ(server.Get("/image/" + id + "/original").Body, FakeImage('u'));
  EXPECT_EQ(server.Post("/restore", "{\"ids\":[\"" + id + "\"]}").Body, "{\"success\":true}");
  EXPECT_EQ(ReadFile(image), FakeImage('u'));
  EXPECT_EQ(server.Post("/remove", "{\"ids\":[\"" + id + "\"]}").Body, "{\"success\":true}");
  EXPECT_EQ(server.Get("/images").Body, "{\"files\":[]}");
}

TEST(Wine, FileAnswersHonourRanges) {
  WineServer server;
  WriteFile(server.Images() + "/a.png", FakeImage('r'));
  const std::string id = Field(server.Include(server.Images()), "id");
  const auto part = server.Get("/image/" + id + "/original", {{"Range", "bytes=2-5"}});
  EXPECT_EQ(part.Status, 206);
  EXPECT_EQ(part.Body, FakeImage('r').substr(2, 4));
  EXPECT_EQ(part.Header("Content-Range"), "bytes 2-5/100");
  const auto whole = server.Get("/image/" + id + "/original");
  EXPECT_EQ(whole.Status, 200);
  EXPECT_EQ(whole.Body, FakeImage('r'));
}

// Thumbnails of real images, made here by ImageMagick: a PNG answer no larger than 400x400, of the
// picture's proportions.
TEST(Wine, ThumbnailsOfPNGJPEGAndGIF) {
  WineServer server;
  const std::vector<std::pair<std::string, std::string>> images = {
      {"wide.png", "-size 800x400 gradient:red-blue"},
      {"photo.jpg", "-size 600x900 plasma:fractal -seed 7"},
      {"anim.gif", "-size 200x100 xc:green xc:yellow -loop 0"}};
  for (const auto& [name, recipe] : images) {
    const std::string command = "convert " + recipe + " '" + server.Images() + "/" + name + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  const std::string included = server.Include(server.Images());
  const std::vector<std::pair<std::string, std::pair<int, int>>> expected = {
      {"anim.gif", {200, 100}}, {"photo.jpg", {266, 400}}, {"wide.png", {400, 200}}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    const auto answer = server.Get("/image/" + std::to_string(i + 1) + "/thumbnail");
    ASSERT_EQ(answer.Status, 200) << answer.Body;
    EXPECT_EQ(answer.Header("Content-Type"), "image/png");
    ASSERT_GT(answer.Body.size(), 24u);
    const auto number = [&](std::size_t at) {
      return (static_cast<uint8_t>(answer.Body[at]) << 24) | (static_cast<uint8_t>(answer.Body[at + 1]) << 16) |
             (static_cast<uint8_t>(answer.Body[at + 2]) << 8) | static_cast<uint8_t>(answer.Body[at + 3]);
    };
    EXPECT_NEAR(number(16), expected[i].second.first, 1);
    EXPECT_EQ(number(20), expected[i].second.second);
  }
}

// gifsicle's stand-in starts a child that counts into a file and waits for it: the time-out ends both,
// the compression fails, and the count stands still.
TEST(Wine, ToolTimeOutEndsTheToolAndItsChild) {
  TempDir beats;
  WineServer server({"-toolTimeout", "6s"}, "spawn-sleeper " + WinPath(beats / "beat") + "\n");
  WriteFile(server.Images() + "/slow.gif", std::string("GIF89a") + std::string(94, 's'));
  const std::string id = Field(server.Include(server.Images()), "id");
  WsClient ws(server.Port());
  ASSERT_TRUE(ws.Open());
  server.Post("/compress", "{\"ids\":[\"" + id + "\"]}");
  const std::vector<std::string> events = ReadTexts(ws, 2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_THAT(events[1], HasSubstr("COMPRESS_FAILED"));
  EXPECT_THAT(server.Process().WaitForLine("[cmd]"), HasSubstr("ran longer than the tool time-out of 6s"));
  const std::string counted = ReadFile(beats / "beat");
  EXPECT_FALSE(counted.empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(ReadFile(beats / "beat"), counted);
}

}  // namespace
