// The server stays responsive while a compression runs: nothing but a restore or removal of the very image
// being compressed waits for it, and a tool that never ends is ended.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>

#include "e2e/web_support.h"

namespace {

using testing::HasSubstr;
using testing_support::FakeImage;
using testing_support::FifoSignal;
using testing_support::ImageServer;
using testing_support::ReadFile;
using testing_support::ReadTexts;
using testing_support::TempDir;
using testing_support::WriteFile;
using testing_support::WsClient;

// The fake tools, except that the PNG quantizer says it started and then holds until released.
class HeldTools {
 public:
  HeldTools() : started_(dir_ / "started") {
    testing_support::WriteFakeTools(dir_.Path());
    // Comes after WriteFakeTools() because it replaces one of its scripts. The script looks for
    // the release file every 20 ms, then writes ten bytes.
    WriteFile(dir_ / "pngquant-mod",
              "#!/bin/sh\n"
              "echo > '" +
                  dir_ / "started" +
                  "'\n"
                  "while [ ! -e '" +
                  dir_ / "release" +
                  "' ]; do sleep 0.02; done\n"
                  "head -c 10 \"$1\" > \"${2#--output=}\"\n",
              0755);
  }
  const std::string& Dir() const { return dir_.Path(); }
  bool WaitUntilHeld() { return started_.Wait(); }
  // The release file stays, so a PNG compressed after this call is not held any more.
  void Release() { WriteFile(dir_ / "release", ""); }

 private:
  // Declared before started_, whose path lies inside it.
  TempDir dir_;
  FifoSignal started_;
};

std::string IDs(const std::string& id) { return "{\"ids\":[\"" + id + "\"]}"; }

TEST(E2EResponsive, OnlyTheImageBeingCompressedWaitsForItsCompression) {
  // Declared before the server, so the scripts exist for as long as the server may run them.
  HeldTools tools;
  ImageServer server(tools.Dir());
  const std::string held = server.Images() + "/held.png";
  const std::string original = FakeImage("png", 'h');
  WriteFile(held, original);
  WriteFile(server.Images() + "/b.jpg", FakeImage("jpg", 'b'));
  WriteFile(server.Images() + "/c.gif", FakeImage("gif", 'c'));
  // The ids follow the path order: b.jpg is 1, c.gif is 2 and held.png is 3.
  server.Post("/include", "{\"paths\":" + ImageServer::JSONTexts({server.Images()}) + "}");
  WsClient ws(server.Port());
  ASSERT_TRUE(ws.Open());

  ASSERT_EQ(server.Post("/compress", IDs("3")).Status, 200);  // held.png, third in path order
  // From here on the compression is surely running, so each request below meets it half done.
  ASSERT_TRUE(tools.WaitUntilHeld());
  std::atomic<bool> restored{false};
  // The request blocks until the compression ends, so it needs its own thread; without
  // std::launch::async it might not start before get().
  auto restore = std::async(std::launch::async, [&] {
    auto answer = server.Post("/restore", IDs("3"));
    restored = true;
    return answer;
  });

  EXPECT_THAT(server.Get("/images").Body, HasSubstr(held));
  EXPECT_EQ(server.Get("/image/3/original").Body, original);
  EXPECT_EQ(server.Get("/image/3/thumbnail").Status, 200);
  // A second compression has to run to its end beside the held one.
  EXPECT_EQ(server.Post("/compress", IDs("1")).Status, 200);
  // Three events: the start of the held image, then the start and the success of image 1.
  const std::vector<std::string> events = ReadTexts(ws, 3);
  EXPECT_THAT(events,
              testing::Contains(HasSubstr("COMPRESS_SUCCESS\",\"payload\":{\"compressed_size\":10,\"id\":\"1\"")));
  EXPECT_EQ(server.Post("/restore", IDs("1")).Body, "{\"success\":true}");
  EXPECT_EQ(ReadFile(server.Images() + "/b.jpg"), FakeImage("jpg", 'b'));
  // Removing another image must not wait either.
  EXPECT_EQ(server.Post("/remove", IDs("2")).Body, "{\"success\":true}");
  WriteFile(server.Images() + "/more/d.png", FakeImage("png", 'd'));
  EXPECT_THAT(server.Post("/include", "{\"paths\":[\"" + server.Images() + "/more\"]}").Body, HasSubstr("d.png"));
  // Checked last, after all the other requests, to give a restore that does not wait the most time
  // to show itself.
  EXPECT_FALSE(restored) << "the restore of the image under compression answered before its compression ended";

  tools.Release();
  // get() waits for the restore, which can answer now that the tool is free to finish.
  EXPECT_EQ(restore.get().Body, "{\"success\":true}");
  EXPECT_EQ(ReadFile(held), original);
  // The restore ran after the compression and undid it, so no compressed version is left to serve.
  EXPECT_EQ(server.Get("/image/3/compressed").Status, 404);
}

TEST(E2EResponsive, EndsAToolThatOutlivesTheTimeOut) {
  TempDir tools;
  testing_support::WriteFakeTools(tools.Path());
  // The shell starts the sleep as a child and waits for it, so the tool is two processes and would
  // run for ten minutes.
  WriteFile(tools / "gifsicle", "#!/bin/sh\nsleep 600 & wait\n", 0755);
  ImageServer server(tools.Path(), {"-toolTimeout", "500ms"});
  const std::string gif = server.Images() + "/slow.gif";
  WriteFile(gif, FakeImage("gif", 's'));
  server.Post("/include", "{\"paths\":[\"" + gif + "\"]}");
  WsClient ws(server.Port());
  ASSERT_TRUE(ws.Open());

  server.Post("/compress", "{\"ids\":[]}");
  const std::vector<std::string> events = ReadTexts(ws, 2);
  // Guards the access to events[1] below.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1],
            "{\"kind\":\"COMPRESS_FAILED\",\"payload\":{\"error\":\"COMPRESS_FAILED\",\"id\":\"1\",\"reason\":\"the "
            "compressor gifsicle ran longer than the tool time-out of 500ms\"}}");
  // The log must give the same reason as the event, with the tool's full path.
  EXPECT_THAT(server.Server().WaitForLine("[cmd]"),
              HasSubstr("[cmd] " + tools / "gifsicle" +
                        ": the compressor gifsicle ran longer than the tool time-out of 500ms"));
  EXPECT_EQ(ReadFile(gif), FakeImage("gif", 's'));
  // Only the GIF itself may remain; a partial output would raise the count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(server.Images()), {}), 1);
}

}  // namespace
