// The image endpoints end to end: the built server with fake compressors, driven over HTTP, with the
// compression events read from a raw WebSocket client.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "e2e/web_support.h"

namespace {

using testing::HasSubstr;
using testing_support::FakeImage;
using testing_support::ImageServer;
using testing_support::ReadFile;
using testing_support::ReadTexts;
using testing_support::WriteFile;
using testing_support::WsClient;

// Payload goes in as raw JSON members, so callers quote keys and values themselves. Tests compare
// the whole text, which makes member order matter: "compressed_size" has to stand before "id", as
// the server writes it.
std::string Event(const std::string& kind, const std::string& payload) {
  return "{\"kind\":\"" + kind + "\",\"payload\":{" + payload + "}}";
}

// Position of text in events, or events.size().
std::size_t IndexOf(const std::vector<std::string>& events, const std::string& text) {
  // A missing text makes find return end(), and the distance to end() is the size, which no real
  // position can equal.
  return static_cast<std::size_t>(std::find(events.begin(), events.end(), text) - events.begin());
}

class E2EWebAPI : public testing::Test {
 protected:
  void SetUp() override {
    WriteFile(server_.Images() + "/z.png", FakeImage("png", 'z'));
    WriteFile(server_.Images() + "/B.jpg", FakeImage("jpg", 'b'));
    WriteFile(server_.Images() + "/sub/a.GIF", FakeImage("gif", 'a'));
    WriteFile(server_.Images() + "/notes.bmp", "BM not an image we take");
  }
  std::string Image(const std::string& name) const { return server_.Images() + "/" + name; }
  std::string IncludeAll() {
    return server_.Post("/include", "{\"paths\":" + ImageServer::JSONTexts({server_.Images()}) + "}").Body;
  }

  ImageServer server_;
};

TEST_F(E2EWebAPI, IncludesInPathOrderWithIncreasingIDsAndOnlyOnce) {
  EXPECT_EQ(server_.Get("/images").Body, "{\"files\":[]}");
  EXPECT_EQ(IncludeAll(), "{\"files\":[{\"id\":\"1\",\"originalSize\":100,\"path\":\"" + Image("B.jpg") +
                              "\"},{\"id\":\"2\",\"originalSize\":100,\"path\":\"" + Image("sub/a.GIF") +
                              "\"},{\"id\":\"3\",\"originalSize\":100,\"path\":\"" + Image("z.png") + "\"}]}");
  EXPECT_EQ(IncludeAll(), "{\"files\":[]}");
  for (const char* empty : {"{\"paths\":[]}", "{}", "null"})
    EXPECT_EQ(server_.Post("/include", empty).Body, "{\"files\":[]}");
  const std::string listed = server_.Get("/images").Body;
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '{'), 4);
}

TEST_F(E2EWebAPI, CompressesFetchesRestoresAndRemovesWithEvents) {
  IncludeAll();
  WsClient ws(server_.Port());
  ASSERT_TRUE(ws.Open());
  EXPECT_EQ(server_.Post("/compress", "{\"ids\":[]}").Body, "{\"ack\":true}");
  const std::vector<std::string> events = ReadTexts(ws, 6);
  ASSERT_EQ(events.size(), 6u);
  for (const char* id : {"1", "2", "3"}) {
    SCOPED_TRACE(id);
    const std::size_t start = IndexOf(events, Event("COMPRESS_START", "\"id\":\"" + std::string(id) + "\""));
    const std::size_t success =
        IndexOf(events, Event("COMPRESS_SUCCESS", "\"compressed_size\":10,\"id\":\"" + std::string(id) + "\""));
    EXPECT_LT(start, success);
    EXPECT_LT(success, events.size());
  }
  EXPECT_THAT(server_.Get("/images").Body, HasSubstr("{\"compressedSize\":10,\"id\":\"3\",\"originalSize\":100,"));

  // In place: the image holds the compressed bytes, the untouched ones are served from the backup.
  const std::string original = FakeImage("png", 'z');
  EXPECT_EQ(ReadFile(Image("z.png")), original.substr(0, 10));
  EXPECT_EQ(server_.Get("/image/3/compressed").Body, original.substr(0, 10));
  EXPECT_EQ(server_.Get("/image/3/original").Body, original);

  EXPECT_EQ(server_.Post("/restore", "{\"ids\":[\"3\",\"nothing\"]}").Body, "{\"success\":true}");
  EXPECT_EQ(ReadFile(Image("z.png")), original);
  EXPECT_THAT(server_.Get("/images").Body, HasSubstr("{\"id\":\"3\",\"originalSize\":100,"));
  const auto notCompressed = server_.Get("/image/3/compressed");
  EXPECT_EQ(notCompressed.Status, 404);
  EXPECT_EQ(notCompressed.Body, "");
  EXPECT_THAT(server_.Server().WaitForLine("Error #01: image not compressed"), HasSubstr("image not compressed"));

  // Removing by path puts the untouched file back and forgets the image.
  EXPECT_EQ(server_.Post("/remove", "{\"ids\":[\"" + Image("B.jpg") + "\"]}").Body, "{\"success\":true}");
  EXPECT_EQ(ReadFile(Image("B.jpg")), FakeImage("jpg", 'b'));
  EXPECT_EQ(server_.Get("/image/1/original").Status, 404);

  // An image that is still compressed fails its second compression.
  server_.Post("/compress", "{\"ids\":[\"2\"]}");
  EXPECT_EQ(ReadTexts(ws, 2).back(),
            Event("COMPRESS_FAILED",
                  "\"error\":\"COMPRESS_FAILED\",\"id\":\"2\",\"reason\":\"compressed already: "
                  "restore it to compress it again\""));
  EXPECT_THAT(server_.Server().WaitForLine("already compressed"), HasSubstr("[task] compress !!! "));
}

TEST_F(E2EWebAPI, ConvertsToWebpIntoAnotherFolderAndLeavesTheImage) {
  IncludeAll();
  WsClient ws(server_.Port());
  ASSERT_TRUE(ws.Open());
  const std::string out = server_.Root() / "out";
  std::filesystem::create_directories(out);
  server_.Post("/compress", "{\"ids\":[\"3\"],\"option\":{\"outputDir\":\"" + out + "\",\"format\":\"webp_lossy\"}}");
  EXPECT_EQ(ReadTexts(ws, 2).back(),
            Event("COMPRESS_SUCCESS", "\"compressed_size\":10,\"id\":\"3\",\"outputPath\":\"" + out + "/z.png.webp\""));
  EXPECT_EQ(ReadFile(Image("z.png")), FakeImage("png", 'z'));
  EXPECT_EQ(ReadFile(out + "/z.png.webp"), FakeImage("png", 'z').substr(0, 10));
  EXPECT_EQ(server_.Get("/image/3/compressed").Body, FakeImage("png", 'z').substr(0, 10));

  server_.Post("/compress", "{\"ids\":[\"1\"],\"option\":{\"format\":\"heic\"}}");
  EXPECT_EQ(ReadTexts(ws, 2).back(),
            Event("COMPRESS_FAILED",
                  "\"error\":\"COMPRESS_FAILED\",\"id\":\"1\",\"reason\":\"unknown output format "
                  "\\\"heic\\\"\""));
  EXPECT_EQ(ReadFile(Image("B.jpg")), FakeImage("jpg", 'b'));
}

// The listing carries how each image's last compression ended, so a reload shows it: a result with where
// it lies, an image kept as it was, a failure, each with its reason.
TEST_F(E2EWebAPI, TheListingShowsTheLastOutcomeOfEachImage) {
  const std::string tools = server_.Root() / "tools";
  WriteFile(tools + "/cjpeg-mod", "#!/bin/sh\necho 'Corrupt JPEG data' >&2\nexit 1\n", 0755);
  WriteFile(tools + "/gifsicle", "#!/bin/sh\ncp \"$5\" \"$4\"\n", 0755);
  IncludeAll();
  WsClient ws(server_.Port());
  ASSERT_TRUE(ws.Open());
  const std::string out = server_.Root() / "out";
  server_.Post("/compress", "{\"ids\":[],\"option\":{\"outputDir\":\"" + out + "\"}}");
  ReadTexts(ws, 6);
  const std::string listed = server_.Get("/images").Body;
  EXPECT_THAT(listed,
              HasSubstr("{\"id\":\"1\",\"originalSize\":100,\"path\":\"" + Image("B.jpg") +
                        "\",\"reason\":\"the compressor cjpeg-mod failed: Corrupt JPEG data\",\"state\":\"failed\"}"));
  EXPECT_THAT(listed, HasSubstr("{\"id\":\"2\",\"originalSize\":100,\"path\":\"" + Image("sub/a.GIF") +
                                "\",\"reason\":\"not smaller: kept as it was\",\"state\":\"kept\"}"));
  EXPECT_THAT(listed, HasSubstr("{\"compressedSize\":10,\"id\":\"3\",\"originalSize\":100,\"outputPath\":\"" + out +
                                "/z.png\",\"path\":\"" + Image("z.png") + "\"}"));
}

TEST_F(E2EWebAPI, MakesAFolderWithItsParentsForTheFolderBrowser) {
  const std::string folder = server_.Root() / "new/nested/out";
  const auto made = server_.Post("/folders", "{\"path\":\"" + folder + "/\"}");
  EXPECT_EQ(made.Status, 200);
  EXPECT_EQ(made.Body, "{\"path\":\"" + folder + "\"}");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  const auto relative = server_.Post("/folders", "{\"path\":\"relative/folder\"}");
  EXPECT_EQ(relative.Status, 400);
  EXPECT_EQ(relative.Body, "not an absolute path: relative/folder");
}

TEST_F(E2EWebAPI, RefusesBadRequestsAndUnknownImages) {
  IncludeAll();
  WsClient ws(server_.Port());
  ASSERT_TRUE(ws.Open());
  struct Case {
    std::string Method, Target, Body;
    int Status;
    std::string Logged;
  } cases[] = {
      {"POST", "/compress", "{\"ids\":[3]}", 400, "Error #01: "},
      {"POST", "/include", "", 400, "Error #01: "},
      {"POST", "/remove", "[\"1\"]", 400, "Error #01: "},
      {"GET", "/image/99/original", "", 404, "Error #01: image not found"},
      {"GET", "/image/99/bogus", "", 404, "Error #01: image not found"},
      {"GET", "/image/1/Original", "", 404, "Error #01: unknown image type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Method + " " + c.Target + " " + c.Body);
    const auto answer = testing_support::Request(server_.Port(), c.Method, c.Target, c.Body);
    EXPECT_EQ(answer.Status, c.Status);
    EXPECT_EQ(answer.Body, "");
    EXPECT_FALSE(answer.HasHeader("Content-Type"));
    EXPECT_THAT(server_.Server().WaitForLine(c.Logged), HasSubstr(c.Logged));
  }
  // Nothing was queued by the refused compression.
  EXPECT_FALSE(ws.ReadFrame(std::chrono::milliseconds(300)));
  EXPECT_EQ(server_.Get("/images").Body.find("compressedSize"), std::string::npos);
}

// A path with a NUL byte would be cut short by every system call: it is refused wherever a path comes in,
// with the reason, before anything is walked, listed or queued.
TEST_F(E2EWebAPI, RefusesPathsThatCanNameNoFile) {
  const std::string nul = "/tmp\\u0000/etc";
  const std::pair<std::string, std::string> requests[] = {
      {"/include", "{\"paths\":[\"" + nul + "\"]}"},
      {"/compress", "{\"ids\":[],\"option\":{\"outputDir\":\"" + nul + "\"}}"},
      {"/history/restore", "{\"backups\":[\"a\\u0000b\"]}"},
      {"/history/forget", "{\"backups\":[\"a\\u0000b\"]}"},
  };
  for (const auto& [target, body] : requests) {
    SCOPED_TRACE(target);
    const auto answer = server_.Post(target, body);
    EXPECT_EQ(answer.Status, 400);
    EXPECT_THAT(answer.Body, HasSubstr("holds a NUL byte"));
  }
  const auto listed = server_.Get("/folders?path=/tmp%00/etc");
  EXPECT_EQ(listed.Status, 400);
  EXPECT_THAT(listed.Body, HasSubstr("holds a NUL byte"));
  EXPECT_EQ(server_.Get("/images").Body, "{\"files\":[]}");
}

TEST_F(E2EWebAPI, RefusesAFloorOutsideTheScores) {
  IncludeAll();
  for (const char* floor : {"-1", "101"}) {
    const auto answer = server_.Post("/compress", std::string("{\"ids\":[],\"option\":{\"minScore\":") + floor + "}}");
    EXPECT_EQ(answer.Status, 400) << floor;
    EXPECT_EQ(answer.Body, "minScore must be from 0 to 100") << floor;
  }
  EXPECT_EQ(server_.Get("/images").Body.find("compressedSize"), std::string::npos);
}

TEST_F(E2EWebAPI, ServesTheImageItselfWhenItsThumbnailCannotBeMade) {
  IncludeAll();
  const auto answer = server_.Get("/image/3/thumbnail");
  EXPECT_EQ(answer.Status, 200);
  EXPECT_EQ(answer.Body, FakeImage("png", 'z'));
  EXPECT_THAT(server_.Server().WaitForLine("WARN"), HasSubstr("thumbnail " + Image("z.png") + " "));

  std::remove(Image("B.jpg").c_str());
  const auto vanished = server_.Get("/image/1/original");
  EXPECT_EQ(vanished.Status, 404);
  EXPECT_EQ(vanished.Body, "404 page not found\n");
}

}  // namespace
