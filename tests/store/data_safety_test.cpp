// Sequences a user (or another program on the machine) may run through, each ending in the same check:
// every original and every file the user made is byte for byte where the user would find it, or can be
// brought back through the journal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "store/cache_lock.h"
#include "store/cache_name.h"
#include "store/errors.h"
#include "store/store_fixture.h"

namespace store {
namespace {

namespace fs = std::filesystem;
using store_testing::StoreTest;
using testing_support::ListFolder;
using testing_support::ReadFile;
using testing_support::Touch;
using testing_support::WriteFile;

// The refusal's text, "" for success.
std::string Why(const base::Error& err) { return err.Message(); }

// Public, as the sequences drive it from outside.
class DataSafety : public StoreTest {
 public:
  using StoreTest::BackupFolder;
  using StoreTest::Compress;
  using StoreTest::CompressInPlace;
  using StoreTest::EntryOf;
  using StoreTest::images_;
  using StoreTest::Made;
  using StoreTest::precious_;
  using StoreTest::Restart;
  using StoreTest::store_;
  using StoreTest::temp_;
};

struct Sequence {
  std::string Name;
  std::function<void(DataSafety&)> Steps;
};

class DataSafetyTable : public DataSafety, public testing::WithParamInterface<Sequence> {};

TEST_P(DataSafetyTable, LosesNothing) {
  GetParam().Steps(*this);
  ExpectNothingLost();
}

const Sequence kSequences[] = {
    {"ASecondCompressionAfterARestartKeepsTheFirstBackup",
     [](DataSafety& t) {
       const std::string a = t.Made("a.png", "original a");
       ASSERT_TRUE(t.CompressInPlace(a, "first").second.Ok());
       const JournalEntry first = t.EntryOf(a);
       t.Restart();
       Touch(a);
       auto [second, err] = t.CompressInPlace(a, "second");
       ASSERT_TRUE(err.Ok());
       EXPECT_NE(second.Backup, first.Backup);
       EXPECT_EQ(Why(t.store_->Restore(second, false)), "");
       EXPECT_EQ(Why(t.store_->Restore(first, false)), "changed since it was compressed");
       EXPECT_EQ(Why(t.store_->Restore(first, true)), "");
       EXPECT_EQ(ReadFile(a), t.precious_[0]);
     }},
    {"ARestoreGivesTheOriginalItsDatesBack",
     [](DataSafety& t) {
       for (const bool webp : {false, true}) {
         const std::string a = t.Made(webp ? "w.png" : "a.png", "original");
         const timespec times[2] = {{1500000000, 123456789}, {1600000000, 987654321}};
         ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
         auto [entry, err] = t.CompressInPlace(a, "compressed", webp);
         ASSERT_TRUE(err.Ok());
         t.Restart();
         EXPECT_EQ(Why(t.store_->Restore(t.EntryOf(a), false)), "");
         struct stat st {};
         ASSERT_EQ(::stat(a.c_str(), &st), 0);
         EXPECT_EQ(std::make_pair(st.st_atim.tv_sec, st.st_atim.tv_nsec), std::make_pair(1500000000L, 123456789L));
         EXPECT_EQ(std::make_pair(st.st_mtim.tv_sec, st.st_mtim.tv_nsec), std::make_pair(1600000000L, 987654321L));
       }
     }},
    {"AReplacementThatGoesUncommittedLeavesEverythingAsItWas",
     [](DataSafety& t) {
       const std::string a = t.Made("a.png", "original a");
       ASSERT_TRUE(t.CompressInPlace(a, "first").second.Ok());
       t.Restart();
       {
         ReplacementPlan plan{a, a, true, false, false};
         auto [replacement, err] = t.store_->BeginReplacement(plan);
         ASSERT_TRUE(err.Ok());
         WriteFile(replacement->ScratchPath(), "a result that is not kept");
       }
       EXPECT_EQ(ReadFile(a), "first");
       EXPECT_EQ(ListFolder(t.images_), "a.png");
       EXPECT_EQ(t.store_->Entries().size(), 1u);
       EXPECT_EQ(ListFolder(t.BackupFolder()), t.EntryOf(a).Backup);
     }},
    {"ANewFileWhereAConvertedImageStoodIsNeverRestoredOver",
     [](DataSafety& t) {
       const std::string b = t.Made("b.png", "original b");
       auto [entry, err] = t.CompressInPlace(b, "RIFF webp", true);
       ASSERT_TRUE(err.Ok());
       EXPECT_FALSE(fs::exists(b));
       WriteFile(b, "a new b of the user's");
       t.precious_.push_back(ReadFile(b));
       EXPECT_EQ(Why(t.store_->Restore(entry, false)), "a newer file stands at " + b);
       t.Restart();
       EXPECT_EQ(Why(t.store_->Restore(t.EntryOf(b), false)), "a newer file stands at " + b);
       EXPECT_EQ(ReadFile(b), t.precious_[1]);
       EXPECT_EQ(Why(t.store_->Restore(t.EntryOf(b), true)), "");
       EXPECT_EQ(ReadFile(b), t.precious_[0]);
       EXPECT_FALSE(fs::exists(b + ".webp"));
     }},
    {"AnOutputChangedSinceIsNeverRestoredOver",
     [](DataSafety& t) {
       const std::string a = t.Made("a.png", "original a");
       auto [entry, err] = t.CompressInPlace(a, "compressed");
       ASSERT_TRUE(err.Ok());
       WriteFile(a, "edited after the compression");
       t.precious_.push_back(ReadFile(a));
       EXPECT_EQ(Why(t.store_->Restore(entry, false)), "changed since it was compressed");
       EXPECT_EQ(ReadFile(a), t.precious_[1]);
       // Forced, the edit is kept as a backup of its own, with an entry that undoes this restore.
       EXPECT_EQ(Why(t.store_->Restore(entry, true)), "");
       EXPECT_EQ(ReadFile(a), t.precious_[0]);
       EXPECT_EQ(ReadFile(t.store_->Cache().BackupPath(t.EntryOf(a).Backup)), t.precious_[1]);
     }},
    {"AConversionNeverReplacesTheUsersWebp",
     [](DataSafety& t) {
       const std::string x = t.Made("x.png", "original x");
       WriteFile(x + ".webp", "the user's own webp");
       t.precious_.push_back(ReadFile(x + ".webp"));
       EXPECT_EQ(Why(t.CompressInPlace(x, "RIFF", true).second), x + ".webp already exists");
       EXPECT_EQ(ReadFile(x + ".webp"), t.precious_[1]);
       EXPECT_EQ(ListFolder(t.images_), "x.png x.png.webp");
     }},
    {"AnOutputElsewhereReplacesOnlyZorvsOwnEarlierOutputOfThatImage",
     [](DataSafety& t) {
       const std::string x = t.Made("x.png", "original x");
       const std::string y = t.Made("sub/x.png", "another x");
       const std::string out = t.images_ + "/out";
       const ReplacementPlan intoOut{x, out + "/x.png", false, false, false};
       {
         auto [replacement, err] = t.store_->BeginReplacement(intoOut);
         ASSERT_TRUE(err.Ok());
         WriteFile(replacement->ScratchPath(), "half a result");
       }
       EXPECT_EQ(ListFolder(out), "");
       ASSERT_TRUE(t.Compress(intoOut, "first result").second.Ok());
       t.Restart();
       ASSERT_TRUE(t.Compress(intoOut, "second result").second.Ok());
       EXPECT_EQ(ReadFile(out + "/x.png"), "second result");
       // Another image of the same name, and a file of the user's, are never written over.
       EXPECT_EQ(Why(t.Compress({y, out + "/x.png", false, false, false}, "y's result").second),
                 out + "/x.png already exists");
       WriteFile(out + "/x.png", "the user's edit");
       t.precious_.push_back("the user's edit");
       EXPECT_EQ(Why(t.Compress(intoOut, "third result").second), out + "/x.png already exists");
       EXPECT_EQ(ListFolder(out), "x.png");
     }},
    {"ARestoreDeletesAnOutputElsewhereOnlyAsZorvWroteIt",
     [](DataSafety& t) {
       const std::string x = t.Made("x.png", "original x");
       const std::string out = t.images_ + "/out";
       auto [kept, keptErr] = t.Compress({x, out + "/x.png", false, false, false}, "result");
       ASSERT_TRUE(keptErr.Ok());
       EXPECT_EQ(Why(t.store_->Restore(kept, false)), "");
       EXPECT_EQ(ListFolder(out), "");
       auto [edited, editedErr] = t.Compress({x, out + "/x.png", false, false, false}, "result");
       ASSERT_TRUE(editedErr.Ok());
       WriteFile(out + "/x.png", "the user's edit of the output");
       t.precious_.push_back("the user's edit of the output");
       EXPECT_EQ(Why(t.store_->Restore(edited, false)), out + "/x.png changed since it was written");
       EXPECT_EQ(Why(t.store_->Restore(edited, true)), "");
       EXPECT_EQ(ReadFile(out + "/x.png"), "the user's edit of the output");
     }},
    {"AForgedJournalReachesNothingOutsideTheCache",
     [](DataSafety& t) {
       const std::string secret = t.Made("secret.png", "a secret");
       const std::string victim = t.Made("victim.png", "a victim");
       JournalEntry forged;
       forged.Backup = "../../images/secret.png";
       forged.ImagePath = victim;
       forged.OutputPath = secret;
       forged.CompressedSize = static_cast<int64_t>(t.precious_[1].size());
       forged.CompressedModNs = 1;
       t.store_.reset();
       WriteFile(t.temp_ / "cache/journal", EncodeRecord({JournalRecord::Event::Compressed, forged}), 0600);
       t.Restart();
       EXPECT_TRUE(t.store_->Entries().empty());
       EXPECT_FALSE(t.store_->Find(forged.Backup));
       EXPECT_TRUE(t.store_->Forget(forged.Backup).Is(ErrorNoSuchEntry));
     }},
};

INSTANTIATE_TEST_SUITE_P(Sequences, DataSafetyTable, testing::ValuesIn(kSequences),
                         [](const auto& info) { return info.param.Name; });

// Two processes on one cache would destroy each other's backups: the lock stays taken when the journal
// cannot be used, and compressions in place are refused then, while outputs into a folder still work.
TEST_F(DataSafety, AnUnusableJournalKeepsTheLockAndRefusesCompressionsInPlace) {
  store_.reset();
  fs::remove(temp_ / "cache/journal");
  fs::create_directories(temp_ / "cache/journal");
  Restart();
  CacheLock second;
  EXPECT_TRUE(second.Take(store_->Cache()).Is(ErrorCacheInUse));
  EXPECT_THAT(notices_.back(), testing::HasSubstr("compressions in place are off"));

  const std::string a = Made("a.png", "original a");
  EXPECT_TRUE(CompressInPlace(a, "small").second.Is(ErrorNoJournal));
  EXPECT_EQ(ReadFile(a), precious_[0]);
  fs::create_directories(images_ + "/out");
  EXPECT_TRUE(Compress({a, images_ + "/out/a.png", false, false, false}, "small").second.Ok());
}

// A process killed while its tools wrote leaves a scratch folder, with whatever the tools put there: the
// next start removes exactly that, and a folder of the same shape that zorv did not record stays.
TEST_F(DataSafety, TheNextStartRemovesWhatAKilledCompressionRecordedAndNothingElse) {
  const std::string a = Made("a.png", "original a");
  const std::string lookalike = images_ + "/.zorv-Ab12Cd/b.png";
  WriteFile(lookalike, "the user's own");
  std::string folder;
  std::string record;
  {
    auto [replacement, err] = store_->BeginReplacement({a, a, true, false, false});
    ASSERT_TRUE(err.Ok());
    folder = fs::path(replacement->ScratchPath()).parent_path();
    record = ReadFile(temp_ / "cache/scratch");
  }
  EXPECT_FALSE(fs::exists(folder));
  // What a killed process leaves instead: the folder with a tool's file in it, and the record naming it.
  WriteFile(folder + "/a.png.tmp", "a tool's own file");
  store_.reset();
  WriteFile(temp_ / "cache/scratch", record, 0600);
  Restart();
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(ReadFile(lookalike), "the user's own");
  EXPECT_EQ(ListFolder(images_), ".zorv-Ab12Cd a.png");
  EXPECT_THAT(notices_, testing::Contains("[task] removed " + folder + ", left by a compression that never ended"));
}

// The backup of a compression killed before its record was written is removed at the next start, and
// only where the journal proves it: every line read whole, and a backup of the tagged kind.
TEST_F(DataSafety, BackupsOfCompressionsThatNeverCommittedGoAtTheNextStart) {
  const std::string a = Made("a.png", "original a");
  ASSERT_TRUE(CompressInPlace(a, "compressed").second.Ok());
  const std::string kept = EntryOf(a).Backup;
  const std::string uncommitted = BackupName(a, 0x1234);
  const std::string untagged = CacheName(images_ + "/old.png");
  for (const std::string& name : {uncommitted, untagged}) WriteFile(BackupFolder() + "/" + name, "a copy", 0600);
  Restart();
  EXPECT_FALSE(fs::exists(BackupFolder() + "/" + uncommitted));
  EXPECT_TRUE(fs::exists(BackupFolder() + "/" + kept));
  EXPECT_TRUE(fs::exists(BackupFolder() + "/" + untagged));
  EXPECT_THAT(notices_, testing::Contains("[history] removed 1 backups of compressions that never committed"));

  WriteFile(BackupFolder() + "/" + uncommitted, "a copy", 0600);
  store_.reset();
  WriteFile(temp_ / "cache/journal", ReadFile(temp_ / "cache/journal") + "a damaged line\n", 0600);
  Restart();
  EXPECT_TRUE(fs::exists(BackupFolder() + "/" + uncommitted));
}

// A restore killed after it put the original back, before it dropped the backup, is finished at the next
// start: the entry is closed rather than left to be refused for ever.
TEST_F(DataSafety, ARestoreKilledAfterPuttingTheOriginalBackIsClosedAtTheNextStart) {
  const std::string a = Made("a.png", "original a");
  ASSERT_TRUE(CompressInPlace(a, "compressed").second.Ok());
  const JournalEntry entry = EntryOf(a);
  WriteFile(a, precious_[0]);
  Restart();
  EXPECT_TRUE(store_->Entries().empty());
  EXPECT_EQ(ListFolder(BackupFolder()), "");
  EXPECT_EQ(ReadFile(a), precious_[0]);
}

TEST_F(DataSafety, ALockFileThatIsALinkIsRefused) {
  store_.reset();
  fs::remove(temp_ / "cache/lock");
  fs::create_symlink(temp_ / "elsewhere", temp_ / "cache/lock");
  EXPECT_FALSE(UndoStore(temp_ / "cache", {}).Open().Ok());
  EXPECT_FALSE(fs::exists(temp_ / "elsewhere"));
}

// A small file system of its own for the cache or the images; skipped where the test may not mount one.
class FullDisk : public DataSafety {
 protected:
  bool Mount(const std::string& folder, int kib) {
    fs::create_directories(folder);
    const std::string options = "size=" + std::to_string(kib) + "k";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
    mounted_.push_back(folder);
    return true;
  }
  ~FullDisk() override {
    store_.reset();
    for (const std::string& folder : mounted_) ::umount2(folder.c_str(), MNT_DETACH);
  }
  std::vector<std::string> mounted_;
};

TEST_F(FullDisk, NoRoomForTheBackupLeavesTheImageAsItWas) {
  store_.reset();
  if (!Mount(temp_ / "cache", 64)) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  Restart();
  const std::string big = Made("big.png", std::string(200 * 1024, 'b'));
  EXPECT_TRUE(CompressInPlace(big, "small").second);
  EXPECT_EQ(ReadFile(big), precious_[0]);
  EXPECT_EQ(ListFolder(BackupFolder()), "");
}

TEST_F(FullDisk, NoRoomForTheScratchCopyLeavesTheImageAndNoBackup) {
  if (!Mount(images_, 256)) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  const std::string a = Made("a.png", std::string(100 * 1024, 'a'));
  WriteFile(images_ + "/filler", std::string(140 * 1024, 'f'));
  EXPECT_TRUE(CompressInPlace(a, "small").second);
  EXPECT_EQ(ReadFile(a), precious_[0]);
  EXPECT_EQ(ListFolder(images_), "a.png filler");
  EXPECT_EQ(ListFolder(BackupFolder()), "");
}

// A journal record that could not be written whole is cut off again, so the next one is read back.
TEST_F(FullDisk, AJournalLineThatDidNotFitIsCutOff) {
  store_.reset();
  if (!Mount(temp_ / "cache", 64)) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  CacheFolder cache(temp_ / "cache");
  CacheLock lock;
  Journal journal;
  ASSERT_TRUE(lock.Take(cache).Ok());
  ASSERT_TRUE(journal.Open(cache, {}).Ok());
  fs::create_directories(BackupFolder());
  const std::string filler = temp_ / "cache/filler";
  {
    std::FILE* file = std::fopen(filler.c_str(), "w");
    while (std::fputs(std::string(512, 'f').c_str(), file) >= 0 && std::fflush(file) == 0) {
    }
    std::fclose(file);
  }
  JournalEntry entry;
  entry.ImagePath = "/p/a.png";
  entry.OutputPath = entry.ImagePath;
  entry.Backup = BackupName(entry.ImagePath, 7);
  EXPECT_FALSE(journal.RecordCompressed(entry).Ok());
  EXPECT_EQ(fs::file_size(temp_ / "cache/journal"), 0u);
  fs::remove(filler);
  WriteFile(cache.BackupPath(entry.Backup), "untouched");
  ASSERT_TRUE(journal.RecordCompressed(entry).Ok());
  const std::string text = ReadFile(temp_ / "cache/journal");
  EXPECT_TRUE(DecodeRecord(std::string_view(text).substr(0, text.size() - 1)));
}

}  // namespace
}  // namespace store
