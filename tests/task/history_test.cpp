/*
 * Checks the journal of compressions, from single lines up to whole files. Records are first
 * encoded and decoded, and damaged lines refused; then journals written by hand are opened to see
 * which entries survive, what is logged and when the file is shortened. An entry survives when its
 * line can be read, no later record closes it and its backup exists. The cache folder is locked
 * before the journal is opened, and a live History keeps that lock.
 */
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

// The fields hold differing values, so that two of them swapped in encoding or decoding would show
// in a comparison. The backup name is derived from the path, which lets a test close an entry
// knowing the path alone.
HistoryEntry Entry(const std::string& path) {
  HistoryEntry entry;
  entry.Backup = CacheName(path);
  entry.ImagePath = path;
  entry.OutputPath = path + ".webp";
  entry.OriginalSize = 1000;
  entry.OriginalMode = 0640;
  entry.CompressedSize = 100;
  entry.CompressedModNs = 1700000000123456789;
  entry.TimeNs = 1700000001000000000;
  return entry;
}

std::string Line(JournalRecord::Event kind, const std::string& path) { return EncodeRecord({kind, Entry(path)}); }

// The order matters: a folder held by another History ends here with the lock's error, before its
// journal is opened.
base::Error OpenAt(History& history, const std::string& cacheDir) {
  if (base::Error err = history.Lock(CacheFolder(cacheDir))) return err;
  return history.Open();
}

TEST(JournalRecords, ReadBackWhatWasWrittenAndNothingDamaged) {
  for (const std::string path : {"/a/b.png", "/with\ttab/new\nline%25/é.jpg"}) {
    const std::string line = Line(JournalRecord::Event::Compressed, path);
    ASSERT_EQ(line.back(), '\n');
    // A record must fill exactly one line, so the newline inside the second path has to be written
    // in another form. The tab and the percent sign in it test the same for other special
    // characters.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << path;
    const std::optional<JournalRecord> record = DecodeRecord(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_TRUE(record) << path;
    const HistoryEntry expected = Entry(path);
    const HistoryEntry& got = record->Entry;
    EXPECT_EQ(std::tie(got.Backup, got.ImagePath, got.OutputPath, got.OriginalSize, got.OriginalMode,
                       got.CompressedSize, got.CompressedModNs, got.TimeNs),
              std::tie(expected.Backup, expected.ImagePath, expected.OutputPath, expected.OriginalSize,
                       expected.OriginalMode, expected.CompressedSize, expected.CompressedModNs, expected.TimeNs));
  }
  const std::string closed = Line(JournalRecord::Event::Forgotten, "/a.png");
  const auto forgotten = DecodeRecord(std::string_view(closed).substr(0, closed.size() - 1));
  ASSERT_TRUE(forgotten);
  EXPECT_EQ(forgotten->Kind, JournalRecord::Event::Forgotten);
  EXPECT_EQ(forgotten->Entry.Backup, CacheName("/a.png"));

  std::string good = Line(JournalRecord::Event::Compressed, "/a.png");
  good.pop_back();
  std::string flipped = good;
  // One changed bit keeps the length and the layout of the line, so the damage can be found only
  // by checking the content.
  flipped[5] ^= 1;
  for (const std::string& damaged : {good.substr(0, good.size() - 3), flipped, std::string("C\t1\tx\tdeadbeef"),
                                     std::string(""), good.substr(good.find('\t'))}) {
    EXPECT_FALSE(DecodeRecord(damaged)) << damaged;
  }
}

class HistoryTest : public task_testing::TaskTest {
 protected:
  HistoryTest() { std::filesystem::create_directories(BackupFolder()); }
  std::string Journal() const { return temp_ / "cache/journal"; }
  void Backup(const std::string& path) { WriteFile(BackupFolder() + "/" + CacheName(path), "untouched"); }
  static std::vector<std::string> Paths(const History& history) {
    std::vector<std::string> paths;
    for (const HistoryEntry& entry : history.Entries()) paths.push_back(entry.ImagePath);
    std::sort(paths.begin(), paths.end());
    return paths;
  }
};

// A crash cuts the last line short; a disk may garble one. Neither costs the rest of the journal.
TEST_F(HistoryTest, ReadsTheJournalPastDamageAndGoneBackups) {
  // /c.png and /e.png get no backup: the first has a sound line that must be dropped for that
  // reason, the second a torn one.
  for (const char* path : {"/a.png", "/b.png", "/d.png"}) Backup(path);
  std::string torn = Line(JournalRecord::Event::Compressed, "/e.png");
  torn.resize(torn.size() / 2);
  WriteFile(Journal(), Line(JournalRecord::Event::Compressed, "/a.png") +
                           Line(JournalRecord::Event::Compressed, "/b.png") + "garbage\n" +
                           Line(JournalRecord::Event::Compressed, "/c.png") +
                           Line(JournalRecord::Event::Restored, "/a.png") +
                           Line(JournalRecord::Event::Compressed, "/d.png") + torn);
  {
    History history;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(OpenAt(history, temp_ / "cache").Ok());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Paths(history), (std::vector<std::string>{"/b.png", "/d.png"}));
    EXPECT_THAT(log, testing::HasSubstr("line 3 is damaged"));
    EXPECT_THAT(log, testing::HasSubstr("/c.png: its backup " + CacheName("/c.png") + " is gone"));

    // The file still ended in half a line when it was opened, so this new record must not be glued
    // to that rest, or the second opening would lose /f.png.
    ASSERT_TRUE(history.Compressed(Entry("/f.png")).Ok());
    history.Closed(CacheName("/b.png"), JournalRecord::Event::Forgotten);
  }
  Backup("/f.png");
  // The first History went with its block and let go of the folder; otherwise this opening would
  // be refused.
  History again;
  ASSERT_TRUE(OpenAt(again, temp_ / "cache").Ok());
  EXPECT_EQ(Paths(again), (std::vector<std::string>{"/d.png", "/f.png"}));
}

TEST_F(HistoryTest, CompactsAJournalOfMostlyClosedEntriesAndHoldsTheFolder) {
  Backup("/live.png");
  std::string text;
  // 200 pairs make 400 lines that cancel out, against a single live one.
  for (int i = 0; i < 200; ++i) {
    text += Line(JournalRecord::Event::Compressed, "/gone.png") + Line(JournalRecord::Event::Restored, "/gone.png");
  }
  WriteFile(Journal(), text + Line(JournalRecord::Event::Compressed, "/live.png"));
  History history;
  ASSERT_TRUE(OpenAt(history, temp_ / "cache").Ok());
  EXPECT_EQ(ReadFile(Journal()), Line(JournalRecord::Event::Compressed, "/live.png"));

  // The first History is still alive here, so even the same process cannot open the folder twice.
  History second;
  EXPECT_TRUE(OpenAt(second, temp_ / "cache").Is(ErrorCacheInUse));
}

}  // namespace
}  // namespace task
