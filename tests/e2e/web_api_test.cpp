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

std::string Event(const std::string& kind, const std::string& payload) {
  return "{\"kind\":\"" + kind + "\",\"payload\":{" + payload + "}}";
}

// Position of text in events, or events.size().
std::size_t IndexOf(const std::vector<std::string>& events, const std::string& text) {
  return static_cast<std::size_t>(std::find(events.begin(), events.end(), text) - events.begin());
}

class E2eWebApi : public testing::Test {
 protected:
  void SetUp() override {
    WriteFile(server.images() + "/z.png", FakeImage("png", 'z'));
    WriteFile(server.images() + "/B.jpg", FakeImage("jpg", 'b'));
    WriteFile(server.images() + "/sub/a.GIF", FakeImage("gif", 'a'));
    WriteFile(server.images() + "/notes.bmp", "BM not an image we take");
  }
  std::string image(const std::string& name) const { return server.images() + "/" + name; }
  std::string includeAll() {
    return server.Post("/include", "{\"paths\":" + ImageServer::JsonTexts({server.images()}) + "}").body;
  }

  ImageServer server;
};

TEST_F(E2eWebApi, IncludesInPathOrderWithIncreasingIdsAndOnlyOnce) {
  EXPECT_EQ(server.Get("/images").body, "{\"files\":[]}");
  EXPECT_EQ(includeAll(), "{\"files\":[{\"id\":\"1\",\"originalSize\":100,\"path\":\"" + image("B.jpg") +
                              "\"},{\"id\":\"2\",\"originalSize\":100,\"path\":\"" + image("sub/a.GIF") +
                              "\"},{\"id\":\"3\",\"originalSize\":100,\"path\":\"" + image("z.png") + "\"}]}");
  EXPECT_EQ(includeAll(), "{\"files\":[]}");
  for (const char* empty : {"{\"paths\":[]}", "{}", "null"})
    EXPECT_EQ(server.Post("/include", empty).body, "{\"files\":[]}");
  const std::string listed = server.Get("/images").body;
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '{'), 4);
}

TEST_F(E2eWebApi, CompressesFetchesRestoresAndRemovesWithEvents) {
  includeAll();
  WsClient ws(server.port());
  ASSERT_TRUE(ws.Open());
  EXPECT_EQ(server.Post("/compress", "{\"ids\":[]}").body, "{\"ack\":true}");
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
  EXPECT_THAT(server.Get("/images").body, HasSubstr("{\"compressedSize\":10,\"id\":\"3\",\"originalSize\":100,"));

  // In place: the image holds the compressed bytes, the untouched ones are served from the backup.
  const std::string original = FakeImage("png", 'z');
  EXPECT_EQ(ReadFile(image("z.png")), original.substr(0, 10));
  EXPECT_EQ(server.Get("/image/3/compressed").body, original.substr(0, 10));
  EXPECT_EQ(server.Get("/image/3/original").body, original);

  EXPECT_EQ(server.Post("/restore", "{\"ids\":[\"3\",\"nothing\"]}").body, "{\"success\":true}");
  EXPECT_EQ(ReadFile(image("z.png")), original);
  EXPECT_THAT(server.Get("/images").body, HasSubstr("{\"id\":\"3\",\"originalSize\":100,"));
  const auto notCompressed = server.Get("/image/3/compressed");
  EXPECT_EQ(notCompressed.status, 404);
  EXPECT_EQ(notCompressed.body, "");
  EXPECT_THAT(server.server().WaitForLine("Error #01: image not compressed"), HasSubstr("image not compressed"));

  // Removing by path puts the untouched file back and forgets the image.
  EXPECT_EQ(server.Post("/remove", "{\"ids\":[\"" + image("B.jpg") + "\"]}").body, "{\"success\":true}");
  EXPECT_EQ(ReadFile(image("B.jpg")), FakeImage("jpg", 'b'));
  EXPECT_EQ(server.Get("/image/1/original").status, 404);

  // An image that is still compressed fails its second compression.
  server.Post("/compress", "{\"ids\":[\"2\"]}");
  EXPECT_EQ(ReadTexts(ws, 2).back(), Event("COMPRESS_FAILED", "\"error\":\"COMPRESS_FAILED\",\"id\":\"2\""));
  EXPECT_THAT(server.server().WaitForLine("already comporessed"), HasSubstr("[task] compress !!! "));
}

TEST_F(E2eWebApi, ConvertsToWebpIntoAnotherFolderAndLeavesTheImage) {
  includeAll();
  WsClient ws(server.port());
  ASSERT_TRUE(ws.Open());
  const std::string out = server.root() / "out";
  std::filesystem::create_directories(out);
  server.Post("/compress", "{\"ids\":[\"3\"],\"option\":{\"outputDir\":\"" + out + "\",\"format\":\"webp_lossy\"}}");
  EXPECT_EQ(ReadTexts(ws, 2).back(), Event("COMPRESS_SUCCESS", "\"compressed_size\":10,\"id\":\"3\""));
  EXPECT_EQ(ReadFile(image("z.png")), FakeImage("png", 'z'));
  EXPECT_EQ(ReadFile(out + "/z.png.webp"), FakeImage("png", 'z').substr(0, 10));
  EXPECT_EQ(server.Get("/image/3/compressed").body, FakeImage("png", 'z').substr(0, 10));

  server.Post("/compress", "{\"ids\":[\"1\"],\"option\":{\"format\":\"avif\"}}");
  EXPECT_EQ(ReadTexts(ws, 2).back(), Event("COMPRESS_FAILED", "\"error\":\"COMPRESS_FAILED\",\"id\":\"1\""));
  EXPECT_EQ(ReadFile(image("B.jpg")), FakeImage("jpg", 'b'));
}

TEST_F(E2eWebApi, RefusesBadRequestsAndUnknownImages) {
  includeAll();
  WsClient ws(server.port());
  ASSERT_TRUE(ws.Open());
  struct Case {
    std::string method, target, body;
    int status;
    std::string logged;
  } cases[] = {
      {"POST", "/compress", "{\"ids\":[3]}", 400, "Error #01: "},
      {"POST", "/include", "", 400, "Error #01: "},
      {"POST", "/remove", "[\"1\"]", 400, "Error #01: "},
      {"GET", "/image/99/original", "", 404, "Error #01: image not found"},
      {"GET", "/image/99/bogus", "", 404, "Error #01: image not found"},
      {"GET", "/image/1/Original", "", 404, "Error #01: unknown image type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.target + " " + c.body);
    const auto answer = testing_support::Request(server.port(), c.method, c.target, c.body);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.body, "");
    EXPECT_FALSE(answer.HasHeader("Content-Type"));
    EXPECT_THAT(server.server().WaitForLine(c.logged), HasSubstr(c.logged));
  }
  // Nothing was queued by the refused compression.
  EXPECT_FALSE(ws.ReadFrame(std::chrono::milliseconds(300)));
  EXPECT_EQ(server.Get("/images").body.find("compressedSize"), std::string::npos);
}

TEST_F(E2eWebApi, ServesTheImageItselfWhenItsThumbnailCannotBeMade) {
  includeAll();
  const auto answer = server.Get("/image/3/thumbnail");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, FakeImage("png", 'z'));
  EXPECT_THAT(server.server().WaitForLine("WARN"), HasSubstr("thumbnail " + image("z.png") + " "));

  std::remove(image("B.jpg").c_str());
  const auto vanished = server.Get("/image/1/original");
  EXPECT_EQ(vanished.status, 404);
  EXPECT_EQ(vanished.body, "404 page not found\n");
}

}  // namespace
