// Sequences through the image list and the journal together, each ending in the same check: every
// original and every file the user made is byte for byte where the user would find it, or can be brought
// back through the journal. The store's own sequences are in tests/store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>

#include "store/journal_entry.h"
#include "task/task_fixture.h"
#include "task/task_manager.h"

namespace task {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::Touch;
using testing_support::WriteFile;

// Waits for the ends of compressions and keeps how each ended, by image path.
class Outcomes {
 public:
  task::Hooks Hooks() {
    return task::Hooks{
        [](const ImagePtr&) {}, [this](const ImagePtr& image) { Record(image->Path, "success"); },
        [this](const ImagePtr& image, const base::Error& err, const Outcome&) { Record(image->Path, err.Message()); }};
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
    // Waiters may be after different paths, so all are woken and each checks for its own.
    changed_.notify_all();
  }
  std::mutex mu_;
  std::condition_variable changed_;
  std::map<std::string, std::string> ended_;
};

// Public, as the sequences below drive it from outside.
class DataSafety : public task_testing::TaskTest {
 public:
  using TaskTest::images_;
  using TaskTest::tools_;

  DataSafety() {
    InstallPNGsOf(100);
    Start();
  }

  // Every tool writes a PNG of size bytes, so that a compressed image is still one.
  void InstallPNGsOf(int size) {
    const std::string png = "{ printf '\\211PNG'; head -c " + std::to_string(size - 4) + " /dev/zero; }";
    tools_.AddAll("case \"$(basename \"$0\")\" in advpng|advdef) ;; cjpeg-mod) " + png + " ;; *) " + png +
                  " > \"$out\" ;; esac");
  }

  void Start() {
    Outcomes = std::make_unique<task::Outcomes>();
    Manager = std::make_unique<TaskManager>(workspace_, 2);
    Manager->SetHooks(Outcomes->Hooks());
  }
  void Restart() {
    Manager.reset();
    Reopen();
    Start();
  }

  // A file of the user's, whose content must never be lost.
  std::string Made(const std::string& name, const std::string& text, const std::string& signature = "\x89PNG") {
    const std::string path = images_ + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    WriteFile(path, signature + text + std::string(1000, '.'));
    // Contents are kept in the order they were made, so a sequence can refer to its first file as
    // Precious[0].
    Precious.push_back(ReadFile(path));
    return path;
  }

  std::string Compress(const std::string& path, Option option = {}) {
    Manager->Include({path});
    Manager->Compress({path}, std::make_shared<const Option>(std::move(option)));
    return Outcomes->WaitFor(path);
  }

  // The journal's entry that the page would list for path (the one compressed first when several).
  store::JournalEntry EarlierOf(const std::string& path) {
    for (const store::JournalEntry& entry : Manager->Journaled().Entries) {
      if (entry.ImagePath == path) return entry;
    }
    ADD_FAILURE() << "no earlier compression of " << path;
    return {};
  }
  std::string RestoreJournaled(const std::string& path, bool force = false) {
    const std::string backup = EarlierOf(path).Backup;
    const Refusals refused = Manager->RestoreJournaled({backup}, force);
    return refused.empty() ? "" : refused.begin()->second.Message();
  }

  // Every precious content lies in a file outside the cache, or in a backup that the journal names or
  // an image in the list holds.
  void ExpectNothingLost() {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(images_)) {
      if (entry.is_regular_file()) found.push_back(ReadFile(entry.path()));
    }
    for (const store::JournalEntry& entry : Manager->Journaled().Entries)
      found.push_back(ReadFile(workspace_->Store.Cache().BackupPath(entry.Backup)));
    for (const ImagePtr& image : *Manager->Images()) {
      if (const std::string held = image->HeldBackup(); !held.empty())
        found.push_back(ReadFile(workspace_->Store.Cache().BackupPath(held)));
    }
    for (const std::string& content : Precious) {
      EXPECT_NE(std::find(found.begin(), found.end(), content), found.end()) << "lost: " << content.substr(0, 24);
    }
  }

  std::vector<std::string> Precious;
  std::unique_ptr<task::Outcomes> Outcomes;
  // Declared after Outcomes and so destroyed before it, which keeps the hooks valid to the end.
  std::unique_ptr<TaskManager> Manager;
};

struct Sequence {
  std::string Name;
  std::function<void(DataSafety&)> Steps;
};

class DataSafetyTable : public DataSafety, public testing::WithParamInterface<Sequence> {};

TEST_P(DataSafetyTable, LosesNothing) {
  // A failed ASSERT inside the steps only leaves their lambda, so the check for lost files still
  // runs.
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
       EXPECT_EQ(t.RestoreJournaled(a), "in the image list: restore or remove it there");
       EXPECT_TRUE(t.Manager->Restore({a}).empty());
       EXPECT_EQ(t.RestoreJournaled(a), "changed since it was compressed");
       EXPECT_EQ(t.RestoreJournaled(a, true), "");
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
    {"RemovingAnImageChangedOnDiskKeepsItsUndo",
     [](DataSafety& t) {
       const std::string a = t.Made("a.png", "original a");
       ASSERT_EQ(t.Compress(a), "success");
       WriteFile(a, "edited after the compression");
       t.Precious.push_back(ReadFile(a));
       t.Manager->Remove({a});
       EXPECT_EQ(ReadFile(a), t.Precious[1]);
       EXPECT_EQ(t.RestoreJournaled(a), "changed since it was compressed");
     }},
    {"OneFileIsOneImageHoweverItIsNamed",
     [](DataSafety& t) {
       const std::string a = t.Made("d/a.png", "original a");
       const std::string d = t.images_ + "/d";
       // The folder sub has to exist for the path through "sub/.." to resolve.
       fs::create_directories(d + "/sub");
       fs::create_directory_symlink(d, t.images_ + "/link");
       // Five spellings lead to the same file: its folder, three paths to it and a link to the
       // folder. One image may come of them.
       const auto added =
           t.Manager->Include({d, d + "/./a.png", d + "/sub/../a.png", d + "//a.png", t.images_ + "/link"});
       ASSERT_EQ(added.size(), 1u);
       EXPECT_EQ(added[0]->Path, a);
       ASSERT_EQ(t.Compress(a), "success");
       // Restore takes an image's ID as well as its path.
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
};

INSTANTIATE_TEST_SUITE_P(Sequences, DataSafetyTable, testing::ValuesIn(kSequences),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace task
