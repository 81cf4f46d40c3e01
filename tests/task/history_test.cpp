#include "task/history.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "task/cache_name.h"
#include "task/errors.h"
#include "task/task_fixture.h"

namespace task {
namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

HistoryEntry Entry(const std::string& path) {
  HistoryEntry entry;
  entry.backup = CacheName(path);
  entry.imagePath = path;
  entry.outputPath = path + ".webp";
  entry.originalSize = 1000;
  entry.originalMode = 0640;
  entry.compressedSize = 100;
  entry.compressedModNs = 1700000000123456789;
  entry.timeNs = 1700000001000000000;
  return entry;
}

std::string Line(JournalRecord::Kind kind, const std::string& path) { return EncodeRecord({kind, Entry(path)}); }

util::Error OpenAt(History& history, const std::string& cacheDir) {
  if (util::Error err = history.Lock(cacheDir)) return err;
  return history.Open();
}

TEST(JournalRecords, ReadBackWhatWasWrittenAndNothingDamaged) {
  for (const std::string path : {"/a/b.png", "/with\ttab/new\nline%25/é.jpg"}) {
    const std::string line = Line(JournalRecord::Kind::Compressed, path);
    ASSERT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1) << path;
    const std::optional<JournalRecord> record = DecodeRecord(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_TRUE(record) << path;
    const HistoryEntry expected = Entry(path);
    const HistoryEntry& got = record->entry;
    EXPECT_EQ(std::tie(got.backup, got.imagePath, got.outputPath, got.originalSize, got.originalMode,
                       got.compressedSize, got.compressedModNs, got.timeNs),
              std::tie(expected.backup, expected.imagePath, expected.outputPath, expected.originalSize,
                       expected.originalMode, expected.compressedSize, expected.compressedModNs, expected.timeNs));
  }
  const std::string closed = Line(JournalRecord::Kind::Forgotten, "/a.png");
  const auto forgotten = DecodeRecord(std::string_view(closed).substr(0, closed.size() - 1));
  ASSERT_TRUE(forgotten);
  EXPECT_EQ(forgotten->kind, JournalRecord::Kind::Forgotten);
  EXPECT_EQ(forgotten->entry.backup, CacheName("/a.png"));

  std::string good = Line(JournalRecord::Kind::Compressed, "/a.png");
  good.pop_back();
  std::string flipped = good;
  flipped[5] ^= 1;
  for (const std::string& damaged : {good.substr(0, good.size() - 3), flipped, std::string("C\t1\tx\tdeadbeef"),
                                     std::string(""), good.substr(good.find('\t'))}) {
    EXPECT_FALSE(DecodeRecord(damaged)) << damaged;
  }
}

class HistoryTest : public task_testing::TaskTest {
 protected:
  HistoryTest() { std::filesystem::create_directories(BackupFolder()); }
  std::string Journal() const { return temp / "cache/journal"; }
  void Backup(const std::string& path) { WriteFile(BackupFolder() + "/" + CacheName(path), "untouched"); }
  static std::vector<std::string> Paths(const History& history) {
    std::vector<std::string> paths;
    for (const HistoryEntry& entry : history.Entries()) paths.push_back(entry.imagePath);
    std::sort(paths.begin(), paths.end());
    return paths;
  }
};

// A crash cuts the last line short; a disk may garble one. Neither costs the rest of the journal.
TEST_F(HistoryTest, ReadsTheJournalPastDamageAndGoneBackups) {
  for (const char* path : {"/a.png", "/b.png", "/d.png"}) Backup(path);
  std::string torn = Line(JournalRecord::Kind::Compressed, "/e.png");
  torn.resize(torn.size() / 2);
  WriteFile(Journal(),
            Line(JournalRecord::Kind::Compressed, "/a.png") + Line(JournalRecord::Kind::Compressed, "/b.png") +
                "garbage\n" + Line(JournalRecord::Kind::Compressed, "/c.png") +
                Line(JournalRecord::Kind::Restored, "/a.png") + Line(JournalRecord::Kind::Compressed, "/d.png") + torn);
  {
    History history;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(OpenAt(history, temp / "cache").ok());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Paths(history), (std::vector<std::string>{"/b.png", "/d.png"}));
    EXPECT_THAT(log, testing::HasSubstr("line 3 is damaged"));
    EXPECT_THAT(log, testing::HasSubstr("/c.png: its backup " + CacheName("/c.png") + " is gone"));

    ASSERT_TRUE(history.Compressed(Entry("/f.png")).ok());
    history.Closed(CacheName("/b.png"), JournalRecord::Kind::Forgotten);
  }
  Backup("/f.png");
  History again;
  ASSERT_TRUE(OpenAt(again, temp / "cache").ok());
  EXPECT_EQ(Paths(again), (std::vector<std::string>{"/d.png", "/f.png"}));
}

TEST_F(HistoryTest, CompactsAJournalOfMostlyClosedEntriesAndHoldsTheFolder) {
  Backup("/live.png");
  std::string text;
  for (int i = 0; i < 200; ++i) {
    text += Line(JournalRecord::Kind::Compressed, "/gone.png") + Line(JournalRecord::Kind::Restored, "/gone.png");
  }
  WriteFile(Journal(), text + Line(JournalRecord::Kind::Compressed, "/live.png"));
  History history;
  ASSERT_TRUE(OpenAt(history, temp / "cache").ok());
  EXPECT_EQ(ReadFile(Journal()), Line(JournalRecord::Kind::Compressed, "/live.png"));

  History second;
  EXPECT_TRUE(OpenAt(second, temp / "cache").Is(ErrorCacheInUse));
}

}  // namespace
}  // namespace task
