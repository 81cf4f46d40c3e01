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
  task::Hooks Hooks() {
    return task::Hooks{[](const ImagePtr&) {}, [this](const ImagePtr& image) { Record(image->Path, "success"); },
                       [this](const ImagePtr& image, const base::Error& err) { Record(image->Path, err.Message()); }};
  }
  std::string WaitFor(const std::string& path) {
    std::unique_lock lock(mu_);
    changed_.wait_for(lock, std::chrono::minutes(1), [&] { return ended_.contains(path); });
    return ended_.contains(path) ? ended_.extract(path).mapped() : "no end reported";
  }

 private:
  void Record(const std::string& path, std::string how) {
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
  using TaskTest::images_;
  using TaskTest::InstallTools;
  using TaskTest::InstallToolsWriting;
  using TaskTest::temp_;

  DataSafety() {
    InstallPNGsOf(100);
    Start();
  }

  // Every tool writes a PNG of size bytes, so that a compressed image is still one.
  void InstallPNGsOf(int size) {
    const std::string png = "{ printf '\\211PNG'; head -c " + std::to_string(size - 4) + " /dev/zero; }";
    InstallTools("case \"$(basename \"$0\")\" in advpng|advdef) ;; cjpeg-mod) " + png + " ;; *) " + png +
                 " > \"$out\" ;; esac");
  }

  void Start() {
    Outcomes = std::make_unique<task::Outcomes>();
    Manager = std::make_unique<TaskManager>(workspace_, 2);
    Manager->SetHooks(Outcomes->Hooks());
    ASSERT_TRUE(Manager->OpenHistory().Ok());
  }
  void Restart() {
    Manager.reset();
    Start();
  }

  // A file of the user's, whose content must never be lost.
  std::string Made(const std::string& name, const std::string& text, const std::string& signature = "\x89PNG") {
    const std::string path = images_ + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    WriteFile(path, signature + text + std::string(1000, '.'));
    Precious.push_back(ReadFile(path));
    return path;
  }

  std::string Compress(const std::string& path, Option option = {}) {
    Manager->Include({path});
    Manager->Compress({path}, std::make_shared<const Option>(std::move(option)));
    return Outcomes->WaitFor(path);
  }
  static Option Webp() { return Option{"", kWebpLossy}; }

  // The entry of the history that the page would list for path (the one compressed first when several).
  HistoryEntry EarlierOf(const std::string& path) {
    for (const HistoryEntry& entry : Manager->Earlier().Entries) {
      if (entry.ImagePath == path) return entry;
    }
    ADD_FAILURE() << "no earlier compression of " << path;
    return {};
  }
  std::string RestoreEarlier(const std::string& path, bool force = false) {
    const std::string backup = EarlierOf(path).Backup;
    const auto refused = Manager->RestoreEarlier({backup}, force);
    return refused.empty() ? "" : refused.begin()->second;
  }

  // Every precious content lies in a file outside the cache, or in a backup that the history names or
  // an image in the list holds.
  void ExpectNothingLost() {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(images_)) {
      if (entry.is_regular_file()) found.push_back(ReadFile(entry.path()));
    }
    for (const HistoryEntry& entry : Manager->Earlier().Entries)
      found.push_back(ReadFile(workspace_->Cache.BackupPath(entry.Backup)));
    for (const ImagePtr& image : *Manager->Images()) {
      if (const std::string held = image->HeldBackup(); !held.empty())
        found.push_back(ReadFile(workspace_->Cache.BackupPath(held)));
    }
    for (const std::string& content : Precious) {
      EXPECT_NE(std::find(found.begin(), found.end(), content), found.end()) << "lost: " << content.substr(0, 24);
    }
  }

  std::vector<std::string> Precious;
  std::unique_ptr<task::Outcomes> Outcomes;
  std::unique_ptr<TaskManager> Manager;
};

void Touch(const std::string& path) { fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5)); }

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
    {"SecondCompressionAfterARestartKeepsTheFirstBackup",
     [](DataSafety& t) {
       const std::string a = t.Made("a.png", "original a");
       ASSERT_EQ(t.Compress(a), "success");
       t.Restart();
       Touch(a);
       t.InstallPNGsOf(50);
       ASSERT_EQ(t.Compress(a), "success");
       EXPECT_EQ(t.RestoreEarlier(a), "in the image list: restore or remove it there");
       EXPECT_TRUE(t.Manager->Restore({a}).empty());
       EXPECT_EQ(t.RestoreEarlier(a), "changed since it was compressed");
       EXPECT_EQ(t.RestoreEarlier(a, true), "");
       EXPECT_EQ(ReadFile(a), t.Precious[0]);
     }},
    {"ALargerSecondResultKeepsTheFirstBackup",
     [](DataSafety& t) {
       const std::string a = t.Made("a.png", "original a");
       ASSERT_EQ(t.Compress(a), "success");
       t.Restart();
       Touch(a);
       t.InstallPNGsOf(500);
       EXPECT_EQ(t.Compress(a), "COMPRESS_LARGER");
       EXPECT_EQ(t.EarlierOf(a).ImagePath, a);
     }},
    {"ANewFileWhereAConvertedImageStoodIsNeverRestoredOver",
     [](DataSafety& t) {
       const std::string b = t.Made("b.png", "original b");
       ASSERT_EQ(t.Compress(b, DataSafety::Webp()), "success");
       WriteFile(b, "a new b of the user's");
       t.Precious.push_back(ReadFile(b));
       const auto refused = t.Manager->Restore({b});
       ASSERT_EQ(refused.size(), 1u);
       EXPECT_EQ(refused.begin()->second, "a newer file stands at " + b);
       t.Restart();
       EXPECT_EQ(t.RestoreEarlier(b), "a newer file stands at " + b);
       EXPECT_EQ(ReadFile(b), t.Precious[1]);
       EXPECT_EQ(t.RestoreEarlier(b, true), "");
       EXPECT_EQ(ReadFile(b), t.Precious[0]);
       EXPECT_FALSE(fs::exists(b + ".webp"));
     }},
    {"RemovingAnImageChangedOnDiskKeepsItsUndo",
     [](DataSafety& t) {
       const std::string a = t.Made("a.png", "original a");
       ASSERT_EQ(t.Compress(a), "success");
       WriteFile(a, "edited after the compression");
       t.Precious.push_back(ReadFile(a));
       t.Manager->Remove({a});
       EXPECT_EQ(ReadFile(a), t.Precious[1]);
       EXPECT_EQ(t.RestoreEarlier(a), "changed since it was compressed");
     }},
    {"OneFileIsOneImageHoweverItIsNamed",
     [](DataSafety& t) {
       const std::string a = t.Made("d/a.png", "original a");
       const std::string d = t.images_ + "/d";
       fs::create_directories(d + "/sub");
       fs::create_directory_symlink(d, t.images_ + "/link");
       const auto added =
           t.Manager->Include({d, d + "/./a.png", d + "/sub/../a.png", d + "//a.png", t.images_ + "/link"});
       ASSERT_EQ(added.size(), 1u);
       EXPECT_EQ(added[0]->Path, a);
       ASSERT_EQ(t.Compress(a), "success");
       t.Manager->Restore({added[0]->ID()});
       EXPECT_EQ(ReadFile(a), t.Precious[0]);
     }},
    {"ALinkToAFolderIsWalkedUnderTheRealPaths",
     [](DataSafety& t) {
       const std::string a = t.Made("d/a.png", "original a");
       fs::create_directory_symlink(t.images_ + "/d", t.images_ + "/link");
       const auto added = t.Manager->Include({t.images_ + "/link"});
       ASSERT_EQ(added.size(), 1u);
       EXPECT_EQ(added[0]->Path, a);
     }},
    {"AConversionNeverReplacesTheUsersWebp",
     [](DataSafety& t) {
       const std::string x = t.Made("x.png", "original x");
       WriteFile(x + ".webp", "the user's own webp");
       t.Precious.push_back(ReadFile(x + ".webp"));
       EXPECT_EQ(t.Compress(x, DataSafety::Webp()), "COMPRESS_FAILED");
       EXPECT_EQ(ReadFile(x + ".webp"), t.Precious[1]);
       EXPECT_EQ(ReadFile(x), t.Precious[0]);
     }},
    {"AFailedRunLeavesTheFilesInTheOutputFolder",
     [](DataSafety& t) {
       const std::string x = t.Made("x.png", "original x");
       const std::string out = t.images_ + "/out";
       t.Precious.push_back("the user's earlier output");
       WriteFile(out + "/x.png", t.Precious[1]);
       t.InstallTools("echo broken >&2; exit 1");
       EXPECT_EQ(t.Compress(x, Option{out, ""}), "COMPRESS_FAILED");
       EXPECT_EQ(ReadFile(out + "/x.png"), t.Precious[1]);
       EXPECT_EQ(task_testing::ListFolder(out), "x.png");
     }},
    {"AForgedJournalReachesNothingOutsideTheCache",
     [](DataSafety& t) {
       const std::string secret = t.Made("secret.png", "a secret");
       const std::string victim = t.Made("victim.png", "a victim");
       HistoryEntry forged;
       forged.Backup = "../../images/secret.png";
       forged.ImagePath = victim;
       forged.OutputPath = secret;
       forged.CompressedSize = static_cast<int64_t>(t.Precious[1].size());
       forged.CompressedModNs = 1;
       t.Manager.reset();
       WriteFile(t.temp_ / "cache/journal", EncodeRecord({JournalRecord::Event::Compressed, forged}), 0600);
       t.Start();
       EXPECT_TRUE(t.Manager->Earlier().Entries.empty());
       EXPECT_EQ(t.Manager->RestoreEarlier({forged.Backup}, true).begin()->second, "no such entry");
       EXPECT_EQ(t.Manager->ForgetEarlier({forged.Backup}).begin()->second, "no such entry");
     }},
};

INSTANTIATE_TEST_SUITE_P(Sequences, DataSafetyTable, testing::ValuesIn(kSequences),
                         [](const auto& info) { return info.param.Name; });

// Two processes on one cache would destroy each other's backups: the lock stays taken when the journal
// cannot be used, and compressions in place are refused then, while outputs into a folder still work.
TEST_F(DataSafety, AnUnusableJournalKeepsTheLockAndRefusesCompressionsInPlace) {
  Manager.reset();
  fs::remove(temp_ / "cache/journal");
  fs::create_directories(temp_ / "cache/journal");
  Start();
  History second;
  EXPECT_TRUE(second.Lock(workspace_->Cache).Is(ErrorCacheInUse));

  const std::string a = Made("a.png", "original a");
  EXPECT_EQ(Compress(a), "COMPRESS_FAILED");
  EXPECT_EQ(ReadFile(a), Precious[0]);
  fs::create_directories(images_ + "/out");
  EXPECT_EQ(Compress(a, Option{images_ + "/out", ""}), "success");
}

TEST_F(DataSafety, ALockFileThatIsALinkIsRefused) {
  Manager.reset();
  fs::remove(temp_ / "cache/lock");
  fs::create_symlink(temp_ / "elsewhere", temp_ / "cache/lock");
  EXPECT_FALSE(TaskManager(workspace_, 1).OpenHistory().Ok());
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
    Manager.reset();
    for (const std::string& folder : mounted_) ::umount2(folder.c_str(), MNT_DETACH);
  }
  std::vector<std::string> mounted_;
};

TEST_F(FullDisk, NoRoomForTheBackupLeavesTheImageAsItWas) {
  Manager.reset();
  if (!Mount(temp_ / "cache", 64)) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  Start();
  const std::string big = Made("big.png", std::string(200 * 1024, 'b'));
  EXPECT_EQ(Compress(big), "COMPRESS_FAILED");
  EXPECT_EQ(ReadFile(big), Precious[0]);
  EXPECT_EQ(task_testing::ListFolder(BackupFolder()), "");
}

TEST_F(FullDisk, NoRoomForTheToolsOutputLeavesTheImageAndNoBackup) {
  if (!Mount(images_, 256)) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  const std::string a = Made("a.png", std::string(100 * 1024, 'a'));
  WriteFile(images_ + "/filler", std::string(140 * 1024, 'f'));
  EXPECT_EQ(Compress(a), "COMPRESS_FAILED");
  EXPECT_EQ(ReadFile(a), Precious[0]);
  EXPECT_EQ(task_testing::ListFolder(images_), "a.png filler");
  EXPECT_EQ(task_testing::ListFolder(BackupFolder()), "");
}

// A journal record that could not be written whole is cut off again, so the next one is read back.
TEST_F(FullDisk, AJournalLineThatDidNotFitIsCutOff) {
  Manager.reset();
  if (!Mount(temp_ / "cache", 64)) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  History history;
  ASSERT_TRUE(history.Lock(workspace_->Cache).Ok());
  ASSERT_TRUE(history.Open().Ok());
  fs::create_directories(BackupFolder());
  const std::string filler = temp_ / "cache/filler";
  {
    std::FILE* file = std::fopen(filler.c_str(), "w");
    while (std::fputs(std::string(512, 'f').c_str(), file) >= 0 && std::fflush(file) == 0) {
    }
    std::fclose(file);
  }
  HistoryEntry entry;
  entry.ImagePath = "/p/a.png";
  entry.OutputPath = entry.ImagePath;
  entry.Backup = BackupName(entry.ImagePath, 7);
  EXPECT_FALSE(history.Compressed(entry).Ok());
  EXPECT_EQ(fs::file_size(temp_ / "cache/journal"), 0u);
  fs::remove(filler);
  WriteFile(workspace_->Cache.BackupPath(entry.Backup), "untouched");
  ASSERT_TRUE(history.Compressed(entry).Ok());
  const std::string journal = ReadFile(temp_ / "cache/journal");
  EXPECT_TRUE(DecodeRecord(std::string_view(journal).substr(0, journal.size() - 1)));
}

}  // namespace
}  // namespace task
