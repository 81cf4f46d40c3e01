// Undo across restarts: a compression in place stays undoable after the server is killed, from the
// history or from the list when its folder is included again, and never overwrites a file edited since.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

class E2eHistory : public testing::Test {
 protected:
  void SetUp() override {
    WriteFile(image, original);
    server.Post("/include", "{\"paths\":[\"" + image + "\"]}");
    WsClient ws(server.port());
    ASSERT_TRUE(ws.Open());
    server.Post("/compress", "{\"ids\":[]}");
    // The event is reported only once the undo is journaled: a kill right after it must not lose it.
    ASSERT_THAT(ReadTexts(ws, 2), testing::Contains(HasSubstr("COMPRESS_SUCCESS")));
    ASSERT_EQ(ReadFile(image), original.substr(0, 10));
    server.KillAndRestart();
  }
  std::string backupsListed() { return server.Get("/history").body; }
  // The backup name of the first history entry.
  std::string firstBackup() {
    const std::string history = backupsListed();
    const std::size_t at = history.find("\"backup\":\"") + 10;
    return history.substr(at, history.find('"', at) - at);
  }

  ImageServer server;
  const std::string image = server.images() + "/photo.png";
  const std::string original = FakeImage("png", 'p');
};

TEST_F(E2eHistory, AKilledServersCompressionIsRestoredFromTheHistory) {
  const std::string history = backupsListed();
  EXPECT_THAT(history, HasSubstr("\"compressedSize\":10,\"originalSize\":100,\"outputPath\":\"" + image +
                                 "\",\"path\":\"" + image + "\""));
  EXPECT_THAT(history, HasSubstr("\"orphans\":[]"));
  const std::string backup = firstBackup();
  EXPECT_EQ(server.Post("/history/restore", "{\"backups\":[\"" + backup + "\"]}").body, "{\"refused\":{}}");
  EXPECT_EQ(ReadFile(image), original);
  EXPECT_THAT(backupsListed(), HasSubstr("\"backupBytes\":0,\"entries\":[]"));
  EXPECT_EQ(server.Post("/history/restore", "{\"backups\":[\"" + backup + "\"]}").body,
            "{\"refused\":{\"" + backup + "\":\"no such entry\"}}");
}

TEST_F(E2eHistory, AnImageIncludedAgainShowsAsCompressedAndRestoresFromTheList) {
  EXPECT_THAT(server.Post("/include", "{\"paths\":[\"" + server.images() + "\"]}").body,
              HasSubstr("{\"compressedSize\":10,\"id\":\"1\",\"originalSize\":100,"));
  EXPECT_THAT(backupsListed(), HasSubstr("\"entries\":[]"));
  EXPECT_EQ(server.Get("/image/1/original").body, original);
  EXPECT_EQ(server.Post("/restore", "{\"ids\":[\"1\"]}").body, "{\"success\":true}");
  EXPECT_EQ(ReadFile(image), original);
  server.KillAndRestart();
  EXPECT_THAT(backupsListed(), HasSubstr("\"backupBytes\":0,\"entries\":[]"));
}

TEST_F(E2eHistory, AFileEditedSinceIsNeitherOverwrittenNorTakenUp) {
  WriteFile(image, "edited by someone");
  EXPECT_THAT(server.Post("/include", "{\"paths\":[\"" + image + "\"]}").body, HasSubstr("\"originalSize\":17,"));
  const std::string backup = firstBackup();
  EXPECT_EQ(server.Post("/history/restore", "{\"backups\":[\"" + backup + "\"]}").body,
            "{\"refused\":{\"" + backup + "\":\"changed since it was compressed\"}}");
  EXPECT_EQ(ReadFile(image), "edited by someone");
  EXPECT_THAT(backupsListed(), HasSubstr("\"backupBytes\":100,"));

  EXPECT_EQ(server.Post("/history/forget", "{\"backups\":[\"" + backup + "\"]}").body, "{\"refused\":{}}");
  EXPECT_THAT(backupsListed(), HasSubstr("\"backupBytes\":0,\"entries\":[]"));
  EXPECT_EQ(ReadFile(image), "edited by someone");
}

TEST_F(E2eHistory, ASecondServerOnTheSameCacheFolderRefusesToStart) {
  testing_support::ChildProcess second(ZORV_BINARY, {"-port", "0", "-cacheDir", server.cache()});
  EXPECT_EQ(second.Wait(), 2);
  EXPECT_THAT(second.Stderr(), HasSubstr("another zorv process uses the cache folder " + server.cache()));
}

}  // namespace
