/*
 * Tests the journal on two levels: single records as lines of text, and a whole journal file in a
 * temporary cache folder. The record tests encode an entry, take off the line feed and decode the
 * rest, or hand DecodeRecord damaged and hand-made lines. The file tests lay out the journal text
 * and the backups first and open them through OpenJournal afterwards, since opening is what
 * replays the lines, drops entries and rewrites the file. Entries and lines all come from the two
 * helpers below.
 */
#include "store/journal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "store/cache_lock.h"
#include "store/cache_name.h"
#include "store/errors.h"
#include "support/test_support.h"

namespace store {
namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

// Size, mode and times all differ and none is zero, so a field that is dropped or swapped on the
// way through a record shows in a comparison. Three of the times end in odd nanoseconds, which
// rounding to seconds would lose.
JournalEntry Entry(const std::string& path) {
  JournalEntry entry;
  entry.Backup = CacheName(path);
  entry.ImagePath = path;
  entry.OutputPath = path + ".webp";
  entry.OriginalSize = 1000;
  entry.OriginalMode = 0640;
  entry.OriginalModNs = 1600000000987654321;
  entry.OriginalAccessNs = 1600000100123456789;
  entry.CompressedSize = 100;
  entry.CompressedModNs = 1700000000123456789;
  entry.TimeNs = 1700000001000000000;
  return entry;
}

std::string Line(JournalRecord::Event kind, const std::string& path) { return EncodeRecord({kind, Entry(path)}); }

// A journal as a process opens it: with the cache folder taken, telling what it skips.
struct OpenJournal {
  explicit OpenJournal(const std::string& cacheDir) : Cache(cacheDir) {}
  base::Error Open() {
    // The lock comes first: if the folder cannot be taken, the journal is never touched.
    if (base::Error err = Lock.Take(Cache)) return err;
    // The callback points to this object, which must stay in place for as long as the journal may
    // call it.
    return Journal.Open(Cache, [this](Severity, const std::string& message) { Told += message + "\n"; });
  }
  // Members go in reverse order of declaration, so the journal is destroyed before the lock, and
  // the lock before the folder it was taken on.
  CacheFolder Cache;
  CacheLock Lock;
  store::Journal Journal;
  std::string Told;
};

TEST(JournalRecords, ReadBackWhatWasWrittenAndNothingDamaged) {
  // The second path holds a tab and a line feed, which separate fields and records, and a literal
  // %25 that must come back as those three characters.
  for (const std::string path : {"/a/b.png", "/with\ttab/new\nline%25/é.jpg"}) {
    const std::string line = Line(JournalRecord::Event::Compressed, path);
    ASSERT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1) << path;
    // DecodeRecord is given the line without its line feed.
    const std::optional<JournalRecord> record = DecodeRecord(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_TRUE(record) << path;
    const JournalEntry expected = Entry(path);
    const JournalEntry& got = record->Entry;
    EXPECT_EQ(std::tie(got.Backup, got.ImagePath, got.OutputPath, got.OriginalSize, got.OriginalMode, got.OriginalModNs,
                       got.OriginalAccessNs, got.CompressedSize, got.CompressedModNs, got.TimeNs),
              std::tie(expected.Backup, expected.ImagePath, expected.OutputPath, expected.OriginalSize,
                       expected.OriginalMode, expected.OriginalModNs, expected.OriginalAccessNs,
                       expected.CompressedSize, expected.CompressedModNs, expected.TimeNs));
  }
  const std::string closed = Line(JournalRecord::Event::Forgotten, "/a.png");
  const auto forgotten = DecodeRecord(std::string_view(closed).substr(0, closed.size() - 1));
  ASSERT_TRUE(forgotten);
  EXPECT_EQ(forgotten->Kind, JournalRecord::Event::Forgotten);
  EXPECT_EQ(forgotten->Entry.Backup, CacheName("/a.png"));

  std::string good = Line(JournalRecord::Event::Compressed, "/a.png");
  good.pop_back();
  std::string flipped = good;
  // One changed bit keeps the length as it was, so the damage shows only in the content.
  flipped[5] ^= 1;
  // In turn: the end cut off, one bit flipped, too few fields, nothing at all, and a line that has
  // lost its leading letter.
  for (const std::string& damaged : {good.substr(0, good.size() - 3), flipped, std::string("C\t1\tx\tdeadbeef"),
                                     std::string(""), good.substr(good.find('\t'))}) {
    EXPECT_FALSE(DecodeRecord(damaged)) << damaged;
  }
}

// A journal of an earlier version knows no dates of the original: its lines are read, the dates unknown.
TEST(JournalRecords, ReadTheLinesOfEarlierVersionsWithoutDates) {
  const std::string text = "C\t17\t" + CacheName("/a.png") + "\t1000\t644\t100\t5\t/a.png\t/a.png";
  // The checksum covers the text before the last tab, not that tab itself.
  const uLong crc = ::crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
  // A 32-bit value needs at most eight hex digits. std::to_chars writes neither a terminating NUL
  // nor leading zeros, so the string is built up to the pointer it returns.
  char hex[9];
  const std::string line = text + "\t" + std::string(hex, std::to_chars(hex, hex + 9, crc, 16).ptr);
  const std::optional<JournalRecord> record = DecodeRecord(line);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->Entry.OutputPath, "/a.png");
  EXPECT_EQ(record->Entry.OriginalModNs, 0);
}

// An output into another folder is named by its output, and its record has no backup.
TEST(JournalRecords, OutputsElsewhereAreKeyedByTheirOutput) {
  JournalEntry entry = Entry("/a/b.png");
  entry.Backup.clear();
  entry.OutputPath = "/out/b.png";
  EXPECT_TRUE(IsSoundEntry(entry));
  // With no backup name to go by, the key is an @ followed by the output path.
  EXPECT_EQ(KeyOf(entry), "@/out/b.png");
  const std::string line = EncodeRecord({JournalRecord::Event::Compressed, entry});
  EXPECT_EQ(line.front(), 'O');
  const auto record = DecodeRecord(std::string_view(line).substr(0, line.size() - 1));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->Entry.Backup, "");
  EXPECT_EQ(record->Entry.OutputPath, "/out/b.png");
  // The output may add .webp or .avif to the image's file name, here b.png.
  for (const std::string output : {"/out/b.png.webp", "/out/b.png.avif"}) {
    entry.OutputPath = output;
    EXPECT_TRUE(IsSoundEntry(entry)) << output;
  }
  // Refused in turn: another file name, the image itself as output, a relative path, and a suffix
  // that is not one of the two.
  for (const std::string output : {"/out/c.png", "/a/b.png", "out/b.png", "/out/b.png.gif"}) {
    entry.OutputPath = output;
    EXPECT_FALSE(IsSoundEntry(entry)) << output;
  }
}

class JournalTest : public ::testing::Test {
 protected:
  JournalTest() { std::filesystem::create_directories(temp_ / "cache/backup"); }
  std::string File() const { return temp_ / "cache/journal"; }
  // These nine bytes do not match the OriginalSize of 1000 in Entry; for the tests here the backup
  // only has to exist under the right name.
  void Backup(const std::string& path) { WriteFile(temp_ / "cache/backup/" + CacheName(path), "untouched"); }
  // Sorted, so that the expectations do not depend on the order in which Entries gives them.
  static std::vector<std::string> Paths(const Journal& journal) {
    std::vector<std::string> paths;
    for (const JournalEntry& entry : journal.Entries()) paths.push_back(entry.ImagePath);
    std::sort(paths.begin(), paths.end());
    return paths;
  }
  testing_support::TempDir temp_;
};

// A crash cuts the last line short; a disk may garble one. Neither costs the rest of the journal.
TEST_F(JournalTest, ReadsTheJournalPastDamageAndGoneBackups) {
  // /c.png gets no backup on purpose: its line is whole, yet its entry must be dropped.
  for (const char* path : {"/a.png", "/b.png", "/d.png"}) Backup(path);
  std::string torn = Line(JournalRecord::Event::Compressed, "/e.png");
  torn.resize(torn.size() / 2);
  // Replayed line by line: /a.png is opened and later closed by Restored, the third line is
  // garbage, /c.png lacks its backup and /e.png is torn. That leaves /b.png and /d.png.
  WriteFile(File(), Line(JournalRecord::Event::Compressed, "/a.png") +
                        Line(JournalRecord::Event::Compressed, "/b.png") + "garbage\n" +
                        Line(JournalRecord::Event::Compressed, "/c.png") +
                        Line(JournalRecord::Event::Restored, "/a.png") +
                        Line(JournalRecord::Event::Compressed, "/d.png") + torn);
  {
    OpenJournal opened(temp_ / "cache");
    ASSERT_TRUE(opened.Open().Ok());
    EXPECT_EQ(Paths(opened.Journal), (std::vector<std::string>{"/b.png", "/d.png"}));
    EXPECT_THAT(opened.Told, testing::HasSubstr("line 3 is damaged"));
    EXPECT_THAT(opened.Told, testing::HasSubstr("/c.png: its backup " + CacheName("/c.png") + " is gone"));
    EXPECT_THAT(opened.Told, testing::HasSubstr("ends in a line cut short"));

    // This record follows the torn line in the file. Were it joined to that half line, /f.png
    // would be missing when the journal is read again below.
    ASSERT_TRUE(opened.Journal.RecordCompressed(Entry("/f.png")).Ok());
    opened.Journal.RecordClosed(CacheName("/b.png"), JournalRecord::Event::Forgotten);
  }
  // The backup must be there before the next Open, which would otherwise drop /f.png as it dropped
  // /c.png.
  Backup("/f.png");
  // The block above has ended and with it the first lock; were that still held, this Open would
  // fail.
  OpenJournal again(temp_ / "cache");
  ASSERT_TRUE(again.Open().Ok());
  EXPECT_EQ(Paths(again.Journal), (std::vector<std::string>{"/d.png", "/f.png"}));
}

TEST_F(JournalTest, CompactsAJournalOfMostlyClosedEntriesAndHoldsTheFolder) {
  Backup("/live.png");
  std::string text;
  // 400 lines that cancel each other out, so one entry in 401 lines is still open.
  for (int i = 0; i < 200; ++i) {
    text += Line(JournalRecord::Event::Compressed, "/gone.png") + Line(JournalRecord::Event::Restored, "/gone.png");
  }
  WriteFile(File(), text + Line(JournalRecord::Event::Compressed, "/live.png"));
  OpenJournal opened(temp_ / "cache");
  ASSERT_TRUE(opened.Open().Ok());
  // Opening alone has rewritten the file: no record was added in between.
  EXPECT_EQ(ReadFile(File()), Line(JournalRecord::Event::Compressed, "/live.png"));

  // The first journal is still alive, so the folder must be refused even to a second opener in the
  // same process.
  OpenJournal second(temp_ / "cache");
  EXPECT_TRUE(second.Open().Is(ErrorCacheInUse));
}

}  // namespace
}  // namespace store
