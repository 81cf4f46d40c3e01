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

// Each test starts from a 100-byte image that one server compressed in place to 10 bytes before it
// was killed and started again, so what the new server knows of the compression comes from disk.
// SetUp() drives this over HTTP and uses a WebSocket to learn when the result is in. The tests
// then read the history and undo the compression in one of two ways: by backup name from the
// history, or by image id once the file is included again. A failed assertion in SetUp() skips the
// test's body.
class E2EHistory : public testing::Test {
 protected:
  void SetUp() override {
    WriteFile(image_, original_);
    server_.Post("/include", "{\"paths\":[\"" + image_ + "\"]}");
    // Has to be open before the compression starts, or its events could be missed.
    WsClient ws(server_.Port());
    ASSERT_TRUE(ws.Open());
    server_.Post("/compress", "{\"ids\":[]}");
    // The event is reported only once the undo is journaled: a kill right after it must not lose it.
    ASSERT_THAT(ReadTexts(ws, 2), testing::Contains(HasSubstr("COMPRESS_SUCCESS")));
    // Proves that the compressed bytes were in place before the kill; otherwise a restored image
    // could simply be one that was never changed.
    ASSERT_EQ(ReadFile(image_), original_.substr(0, 10));
    server_.KillAndRestart();
  }
  std::string BackupsListed() { return server_.Get("/history").Body; }
  // The backup name of the first history entry.
  std::string FirstBackup() {
    const std::string history = BackupsListed();
    // 10 is the length of the searched text, so `at` is the first character of the name, which
    // runs up to the next quote. Call it only while the history has an entry.
    const std::size_t at = history.find("\"backup\":\"") + 10;
    return history.substr(at, history.find('"', at) - at);
  }

  // Declared before image_, whose path comes from it.
  ImageServer server_;
  const std::string image_ = server_.Images() + "/photo.png";
  const std::string original_ = FakeImage("png", 'p');
};

TEST_F(E2EHistory, AKilledServersCompressionIsRestoredFromTheHistory) {
  const std::string history = BackupsListed();
  EXPECT_THAT(history, HasSubstr("\"compressedSize\":10,\"originalSize\":100,\"outputPath\":\"" + image_ +
                                 "\",\"path\":\"" + image_ + "\""));
  EXPECT_THAT(history, HasSubstr("\"orphans\":[]"));
  // Read before the restore, which removes the entry that holds the name.
  const std::string backup = FirstBackup();
  EXPECT_EQ(server_.Post("/history/restore", "{\"backups\":[\"" + backup + "\"]}").Body, "{\"refused\":{}}");
  EXPECT_EQ(ReadFile(image_), original_);
  EXPECT_THAT(BackupsListed(), HasSubstr("\"backupBytes\":0,\"entries\":[]"));
  // The second restore of the same name is refused for that entry alone, with the reason under its
  // name.
  EXPECT_EQ(server_.Post("/history/restore", "{\"backups\":[\"" + backup + "\"]}").Body,
            "{\"refused\":{\"" + backup + "\":\"no such entry\"}}");
}

TEST_F(E2EHistory, AnImageIncludedAgainShowsAsCompressedAndRestoresFromTheList) {
  // The answer already carries the compressed size, without a new compression: including the file
  // took its entry up into the list.
  EXPECT_THAT(server_.Post("/include", "{\"paths\":[\"" + server_.Images() + "\"]}").Body,
              HasSubstr("{\"compressedSize\":10,\"id\":\"1\",\"originalSize\":100,"));
  // An entry that the list has taken up is no longer shown in the history.
  EXPECT_THAT(BackupsListed(), HasSubstr("\"entries\":[]"));
  // Served from the backup, as the file itself has only 10 bytes at this point.
  EXPECT_EQ(server_.Get("/image/1/original").Body, original_);
  EXPECT_EQ(server_.Post("/restore", "{\"ids\":[\"1\"]}").Body, "{\"success\":true}");
  EXPECT_EQ(ReadFile(image_), original_);
  // The second restart shows that the restore was recorded on disk and not just in the server's
  // memory.
  server_.KillAndRestart();
  EXPECT_THAT(BackupsListed(), HasSubstr("\"backupBytes\":0,\"entries\":[]"));
}

TEST_F(E2EHistory, AFileEditedSinceIsNeitherOverwrittenNorTakenUp) {
  WriteFile(image_, "edited by someone");
  // 17 is the length of the edited text: the file counts as a new image, and the old entry stays
  // in the history.
  EXPECT_THAT(server_.Post("/include", "{\"paths\":[\"" + image_ + "\"]}").Body, HasSubstr("\"originalSize\":17,"));
  const std::string backup = FirstBackup();
  EXPECT_EQ(server_.Post("/history/restore", "{\"backups\":[\"" + backup + "\"]}").Body,
            "{\"refused\":{\"" + backup + "\":\"changed since it was compressed\"}}");
  EXPECT_EQ(ReadFile(image_), "edited by someone");
  // The refusal must leave the 100-byte backup where it is.
  EXPECT_THAT(BackupsListed(), HasSubstr("\"backupBytes\":100,"));

  // Forgetting drops the entry and its backup but leaves the file at the path alone.
  EXPECT_EQ(server_.Post("/history/forget", "{\"backups\":[\"" + backup + "\"]}").Body, "{\"refused\":{}}");
  EXPECT_THAT(BackupsListed(), HasSubstr("\"backupBytes\":0,\"entries\":[]"));
  EXPECT_EQ(ReadFile(image_), "edited by someone");
}

TEST_F(E2EHistory, ASecondServerOnTheSameCacheFolderRefusesToStart) {
  // Port 0 lets the system pick a free port, so the cache folder is the only thing the two servers
  // can clash over.
  testing_support::ChildProcess second(ZORV_BINARY, {"-port", "0", "-cacheDir", server_.Cache()});
  EXPECT_EQ(second.Wait(), 2);
  EXPECT_THAT(second.Stderr(), HasSubstr("another zorv process uses the cache folder " + server_.Cache()));
}

}  // namespace
