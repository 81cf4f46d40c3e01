// Sequences a user (or another program on the machine) may run through, each ending in the same check:
// every original and every file the user made is byte for byte where the user would find it, or can be
// brought back through the history of compressions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>

#include "cfg/cfg.h"
#include "task/backup_file.h"
#include "task/cache_name.h"
#include "task/errors.h"
#include "task/history.h"
#include "task/history_entry.h"
#include "task/task_fixture.h"
#include "task/task_manager.h"

namespace task {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Waits for the ends of compressions and keeps how each ended, by image path.
class Outcomes {
 public:
  Hooks hooks() {
    return Hooks{[](const ImagePtr&) {}, [this](const ImagePtr& image) { record(image->Path, "success"); },
                 [this](const ImagePtr& image, const util::Error& err) { record(image->Path, err.message()); }};
  }
  std::string WaitFor(const std::string& path) {
    std::unique_lock lock(mu_);
    changed_.wait_for(lock, std::chrono::minutes(1), [&] { return ended_.contains(path); });
    return ended_.contains(path) ? ended_.extract(path).mapped() : "no end reported";
  }

 private:
  void record(const std::string& path, std::string how) {
    std::scoped_lock lock(mu_);
    ended_[path] = std::move(how);
    changed_.notify_all();
  }
  std::mutex mu_;
  std::condition_variable changed_;
  std::map<std::string, std::string> ended_;
};

// Public, as the sequences below drive it from outside.
class DataSafety : public task_testing::TaskTest {
 public:
  using TaskTest::BackupFolder;
  using TaskTest::images;
  using TaskTest::InstallTools;
  using TaskTest::InstallToolsWriting;
  using TaskTest::temp;

  DataSafety() {
    InstallPngsOf(100);
    Start();
  }

  // Every tool writes a PNG of size bytes, so that a compressed image is still one.
  void InstallPngsOf(int size) {
    const std::string png = "{ printf '\\211PNG'; head -c " + std::to_string(size - 4) + " /dev/zero; }";
    InstallTools("case \"$(basename \"$0\")\" in advpng|advdef) ;; cjpeg-mod) " + png + " ;; *) " + png +
                 " > \"$out\" ;; esac");
  }

  void Start() {
    outcomes = std::make_unique<Outcomes>();
    manager = std::make_unique<TaskManager>(2);
    manager->SetHooks(outcomes->hooks());
    ASSERT_TRUE(manager->OpenHistory().ok());
  }
  void Restart() {
    manager.reset();
    Start();
  }

  // A file of the user's, whose content must never be lost.
  std::string Made(const std::string& name, const std::string& text, const std::string& signature = "\x89PNG") {
    const std::string path = images + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    WriteFile(path, signature + text + std::string(1000, '.'));
    precious.push_back(ReadFile(path));
    return path;
  }

  std::string Compress(const std::string& path, Option option = {}) {
    manager->Include({path});
    manager->Compress({path}, std::make_shared<const Option>(std::move(option)));
    return outcomes->WaitFor(path);
  }
  static Option Webp() { return Option{"", kWebpLossy}; }

  // The entry of the history that the page would list for path (the one compressed first when several).
  HistoryEntry EarlierOf(const std::string& path) {
    for (const HistoryEntry& entry : manager->Earlier().Entries) {
      if (entry.imagePath == path) return entry;
    }
    ADD_FAILURE() << "no earlier compression of " << path;
    return {};
  }
  std::string RestoreEarlier(const std::string& path, bool force = false) {
    const std::string backup = EarlierOf(path).backup;
    const auto refused = manager->RestoreEarlier({backup}, force);
    return refused.empty() ? "" : refused.begin()->second;
  }

  // Every precious content lies in a file outside the cache, or in a backup that the history names or
  // an image in the list holds.
  void ExpectNothingLost() {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(images)) {
      if (entry.is_regular_file()) found.push_back(ReadFile(entry.path()));
    }
    for (const HistoryEntry& entry : manager->Earlier().Entries)
      found.push_back(ReadFile(BackupFilePath(entry.backup)));
    for (const ImagePtr& image : *manager->Images()) {
      if (const std::string held = image->HeldBackup(); !held.empty()) found.push_back(ReadFile(BackupFilePath(held)));
    }
    for (const std::string& content : precious) {
      EXPECT_NE(std::find(found.begin(), found.end(), content), found.end()) << "lost: " << content.substr(0, 24);
    }
  }

  std::vector<std::string> precious;
  std::unique_ptr<Outcomes> outcomes;
  std::unique_ptr<TaskManager> manager;
};

void Touch(const std::string& path) { fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5)); }

struct Sequence {
  std::string name;
  std::function<void(DataSafety&)> steps;
};

class DataSafetyTable : public DataSafety, public testing::WithParamInterface<Sequence> {};

TEST_P(DataSafetyTable, LosesNothing) {
  GetParam().steps(*this);
  ExpectNothingLost();
}

const Sequence kSequences[] = {
    {"SecondCompressionAfterARestartKeepsTheFirstBackup",
     [](DataSafety& t) {
       const std::string a = t.Made("a.png", "original a");
       ASSERT_EQ(t.Compress(a), "success");
       t.Restart();
       Touch(a);
       t.InstallPngsOf(50);
       ASSERT_EQ(t.Compress(a), "success");
       EXPECT_EQ(t.RestoreEarlier(a), "in the image list: restore or remove it there");
       EXPECT_TRUE(t.manager->Restore({a}).empty());
       EXPECT_EQ(t.RestoreEarlier(a), "changed since it was compressed");
       EXPECT_EQ(t.RestoreEarlier(a, true), "");
       EXPECT_EQ(ReadFile(a), t.precious[0]);
     }},
    {"ALargerSecondResultKeepsTheFirstBackup",
     [](DataSafety& t) {
       const std::string a = t.Made("a.png", "original a");
       ASSERT_EQ(t.Compress(a), "success");
       t.Restart();
       Touch(a);
       t.InstallPngsOf(500);
       EXPECT_EQ(t.Compress(a), "COMPRESS_LARGER");
       EXPECT_EQ(t.EarlierOf(a).imagePath, a);
     }},
    {"ANewFileWhereAConvertedImageStoodIsNeverRestoredOver",
     [](DataSafety& t) {
       const std::string b = t.Made("b.png", "original b");
       ASSERT_EQ(t.Compress(b, DataSafety::Webp()), "success");
       WriteFile(b, "a new b of the user's");
       t.precious.push_back(ReadFile(b));
       const auto refused = t.manager->Restore({b});
       ASSERT_EQ(refused.size(), 1u);
       EXPECT_EQ(refused.begin()->second, "a newer file stands at " + b);
       t.Restart();
       EXPECT_EQ(t.RestoreEarlier(b), "a newer file stands at " + b);
       EXPECT_EQ(ReadFile(b), t.precious[1]);
       EXPECT_EQ(t.RestoreEarlier(b, true), "");
       EXPECT_EQ(ReadFile(b), t.precious[0]);
       EXPECT_FALSE(fs::exists(b + ".webp"));
     }},
    {"RemovingAnImageChangedOnDiskKeepsItsUndo",
     [](DataSafety& t) {
       const std::string a = t.Made("a.png", "original a");
       ASSERT_EQ(t.Compress(a), "success");
       WriteFile(a, "edited after the compression");
       t.precious.push_back(ReadFile(a));
       t.manager->Remove({a});
       EXPECT_EQ(ReadFile(a), t.precious[1]);
       EXPECT_EQ(t.RestoreEarlier(a), "changed since it was compressed");
     }},
    {"OneFileIsOneImageHoweverItIsNamed",
     [](DataSafety& t) {
       const std::string a = t.Made("d/a.png", "original a");
       const std::string d = t.images + "/d";
       fs::create_directories(d + "/sub");
       fs::create_directory_symlink(d, t.images + "/link");
       const auto added =
           t.manager->Include({d, d + "/./a.png", d + "/sub/../a.png", d + "//a.png", t.images + "/link"});
       ASSERT_EQ(added.size(), 1u);
       EXPECT_EQ(added[0]->Path, a);
       ASSERT_EQ(t.Compress(a), "success");
       t.manager->Restore({added[0]->ID()});
       EXPECT_EQ(ReadFile(a), t.precious[0]);
     }},
    {"ALinkToAFolderIsWalkedUnderTheRealPaths",
     [](DataSafety& t) {
       const std::string a = t.Made("d/a.png", "original a");
       fs::create_directory_symlink(t.images + "/d", t.images + "/link");
       const auto added = t.manager->Include({t.images + "/link"});
       ASSERT_EQ(added.size(), 1u);
       EXPECT_EQ(added[0]->Path, a);
     }},
    {"AConversionNeverReplacesTheUsersWebp",
     [](DataSafety& t) {
       const std::string x = t.Made("x.png", "original x");
       WriteFile(x + ".webp", "the user's own webp");
       t.precious.push_back(ReadFile(x + ".webp"));
       EXPECT_EQ(t.Compress(x, DataSafety::Webp()), "COMPRESS_FAILED");
       EXPECT_EQ(ReadFile(x + ".webp"), t.precious[1]);
       EXPECT_EQ(ReadFile(x), t.precious[0]);
     }},
    {"AFailedRunLeavesTheFilesInTheOutputFolder",
     [](DataSafety& t) {
       const std::string x = t.Made("x.png", "original x");
       const std::string out = t.images + "/out";
       t.precious.push_back("the user's earlier output");
       WriteFile(out + "/x.png", t.precious[1]);
       t.InstallTools("echo broken >&2; exit 1");
       EXPECT_EQ(t.Compress(x, Option{out, ""}), "COMPRESS_FAILED");
       EXPECT_EQ(ReadFile(out + "/x.png"), t.precious[1]);
       EXPECT_EQ(task_testing::ListFolder(out), "x.png");
     }},
    {"AForgedJournalReachesNothingOutsideTheCache",
     [](DataSafety& t) {
       const std::string secret = t.Made("secret.png", "a secret");
       const std::string victim = t.Made("victim.png", "a victim");
       HistoryEntry forged;
       forged.backup = "../../images/secret.png";
       forged.imagePath = victim;
       forged.outputPath = secret;
       forged.compressedSize = static_cast<int64_t>(t.precious[1].size());
       forged.compressedModNs = 1;
       t.manager.reset();
       WriteFile(t.temp / "cache/journal", EncodeRecord({JournalRecord::Kind::Compressed, forged}), 0600);
       t.Start();
       EXPECT_TRUE(t.manager->Earlier().Entries.empty());
       EXPECT_EQ(t.manager->RestoreEarlier({forged.backup}, true).begin()->second, "no such entry");
       EXPECT_EQ(t.manager->ForgetEarlier({forged.backup}).begin()->second, "no such entry");
     }},
};

INSTANTIATE_TEST_SUITE_P(Sequences, DataSafetyTable, testing::ValuesIn(kSequences),
                         [](const auto& info) { return info.param.name; });

// Two processes on one cache would destroy each other's backups: the lock stays taken when the journal
// cannot be used, and compressions in place are refused then, while outputs into a folder still work.
TEST_F(DataSafety, AnUnusableJournalKeepsTheLockAndRefusesCompressionsInPlace) {
  manager.reset();
  fs::remove(temp / "cache/journal");
  fs::create_directories(temp / "cache/journal");
  Start();
  History second;
  EXPECT_TRUE(second.Lock(temp / "cache").Is(ErrorCacheInUse));

  const std::string a = Made("a.png", "original a");
  EXPECT_EQ(Compress(a), "COMPRESS_FAILED");
  EXPECT_EQ(ReadFile(a), precious[0]);
  fs::create_directories(images + "/out");
  EXPECT_EQ(Compress(a, Option{images + "/out", ""}), "success");
}

TEST_F(DataSafety, ALockFileThatIsALinkIsRefused) {
  manager.reset();
  fs::remove(temp / "cache/lock");
  fs::create_symlink(temp / "elsewhere", temp / "cache/lock");
  EXPECT_FALSE(TaskManager(1).OpenHistory().ok());
  EXPECT_FALSE(fs::exists(temp / "elsewhere"));
}

// A small file system of its own for the cache or the images; skipped where the test may not mount one.
class FullDisk : public DataSafety {
 protected:
  bool Mount(const std::string& folder, int kib) {
    fs::create_directories(folder);
    const std::string options = "size=" + std::to_string(kib) + "k";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
    mounted.push_back(folder);
    return true;
  }
  ~FullDisk() override {
    manager.reset();
    for (const std::string& folder : mounted) ::umount2(folder.c_str(), MNT_DETACH);
  }
  std::vector<std::string> mounted;
};

TEST_F(FullDisk, NoRoomForTheBackupLeavesTheImageAsItWas) {
  manager.reset();
  if (!Mount(temp / "cache", 64)) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  Start();
  const std::string big = Made("big.png", std::string(200 * 1024, 'b'));
  EXPECT_EQ(Compress(big), "COMPRESS_FAILED");
  EXPECT_EQ(ReadFile(big), precious[0]);
  EXPECT_EQ(task_testing::ListFolder(BackupFolder()), "");
}

TEST_F(FullDisk, NoRoomForTheToolsOutputLeavesTheImageAndNoBackup) {
  if (!Mount(images, 256)) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  const std::string a = Made("a.png", std::string(100 * 1024, 'a'));
  WriteFile(images + "/filler", std::string(140 * 1024, 'f'));
  EXPECT_EQ(Compress(a), "COMPRESS_FAILED");
  EXPECT_EQ(ReadFile(a), precious[0]);
  EXPECT_EQ(task_testing::ListFolder(images), "a.png filler");
  EXPECT_EQ(task_testing::ListFolder(BackupFolder()), "");
}

// A journal record that could not be written whole is cut off again, so the next one is read back.
TEST_F(FullDisk, AJournalLineThatDidNotFitIsCutOff) {
  manager.reset();
  if (!Mount(temp / "cache", 64)) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  History history;
  ASSERT_TRUE(history.Lock(temp / "cache").ok());
  ASSERT_TRUE(history.Open().ok());
  fs::create_directories(BackupFolder());
  const std::string filler = temp / "cache/filler";
  {
    std::FILE* file = std::fopen(filler.c_str(), "w");
    while (std::fputs(std::string(512, 'f').c_str(), file) >= 0 && std::fflush(file) == 0) {
    }
    std::fclose(file);
  }
  HistoryEntry entry;
  entry.imagePath = "/p/a.png";
  entry.outputPath = entry.imagePath;
  entry.backup = BackupName(entry.imagePath, 7);
  EXPECT_FALSE(history.Compressed(entry).ok());
  EXPECT_EQ(fs::file_size(temp / "cache/journal"), 0u);
  fs::remove(filler);
  WriteFile(BackupFilePath(entry.backup), "untouched");
  ASSERT_TRUE(history.Compressed(entry).ok());
  const std::string journal = ReadFile(temp / "cache/journal");
  EXPECT_TRUE(DecodeRecord(std::string_view(journal).substr(0, journal.size() - 1)));
}

}  // namespace
}  // namespace task
