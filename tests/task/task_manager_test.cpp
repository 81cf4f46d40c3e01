/*
 * Drives a manager with two slots through its requests and judges it by hook events, file bytes,
 * folder listings and snapshots. Compressions run on worker threads, so the tests call WaitForEnds
 * before they look at results. Ends are counted over the whole test: after one compression, the
 * next wait asks for 2. Where a test needs work caught midway, the tools are scripts that signal
 * their start or block until a release file appears.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "store/cache_name.h"
#include "task/errors.h"
#include "task/task_fixture.h"
#include "task/task_manager.h"
#include "support/test_support.h"

namespace task {
namespace {

using task_testing::TaskTest;
using testing_support::ListFolder;
using testing_support::ReadFile;

// Collects hook calls as "start <id>", "success <id>" or "failed <id> <error>", with the calling thread.
class HookRecorder {
 public:
  // The closures hold a pointer to this recorder, so it has to outlive whatever calls them.
  // Success and failure both count as an end.
  task::Hooks Hooks() {
    return task::Hooks{
        [this](const ImagePtr& image) { Record("start " + image->ID(), false); },
        [this](const ImagePtr& image) { Record("success " + image->ID(), true); },
        [this](const ImagePtr& image, const base::Error& err, const Outcome&) {
          Record("failed " + image->ID() + " " + err.Message(), true);
        },
    };
  }
  // Waits until `ends` workers reported their end; false after a minute.
  bool WaitForEnds(int ends) {
    std::unique_lock lock(mu_);
    // The count only grows and is checked before the first sleep, so ends reported before this
    // call are not missed, and more ends than asked for also satisfy it.
    return changed_.wait_for(lock, std::chrono::minutes(1), [&] { return endCount_ >= ends; });
  }
  std::vector<std::string> EventsOf(const ImagePtr& image) {
    std::scoped_lock lock(mu_);
    std::vector<std::string> out;
    for (const auto& [event, thread] : events_) {
      // Drops the event's first word: "failed 1 COMPRESS_FAILED" leaves "1 COMPRESS_FAILED". The
      // space added in the prefix test keeps image 1 from also collecting the events of image 12.
      const std::string id = event.substr(event.find(' ') + 1);
      if (id == image->ID() || id.rfind(image->ID() + " ", 0) == 0) out.push_back(event);
    }
    return out;
  }
  // Every worker's start and end came from one thread that is not the test's.
  bool StartAndEndShareAWorkerThread() {
    // Each event's thread is compared with the calling one, so this has to be called from the
    // test's own thread. With no events recorded it returns true.
    std::scoped_lock lock(mu_);
    for (const auto& [event, thread] : events_) {
      if (thread == std::this_thread::get_id()) return false;
    }
    return true;
  }

 private:
  void Record(std::string event, bool end) {
    // Workers call this in parallel. The event and the count change under one lock, so a test
    // woken by WaitForEnds finds the event already in the list.
    std::scoped_lock lock(mu_);
    events_.emplace_back(std::move(event), std::this_thread::get_id());
    if (end) ++endCount_;
    changed_.notify_all();
  }
  std::mutex mu_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, std::thread::id>> events_;
  int endCount_ = 0;
};

// Keeps the order of the images, so comparing the result checks order as well as content.
std::vector<std::string> Paths(const std::vector<ImagePtr>& images) {
  std::vector<std::string> paths;
  for (const ImagePtr& image : images) paths.push_back(image->Path);
  return paths;
}

class TaskManagerTest : public TaskTest {
 protected:
  // The hooks are in place before an image is included, so no event can be missed.
  TaskManagerTest() { manager_.SetHooks(recorder_.Hooks()); }
  std::shared_ptr<const Option> InPlace() { return std::make_shared<const Option>(); }
  // Tools that wait until Release() before writing a small output.
  void InstallBlockingTools() {
    // Each script looks for the release file beside itself, in the tool folder, every 0.02
    // seconds. After that advpng and advdef write nothing, cjpeg-mod answers on standard output,
    // and the others write to the file named by out.
    tools_.AddAll(
        "while [ ! -e \"$(dirname \"$0\")/release\" ]; do sleep 0.02; done\n"
        "case \"$(basename \"$0\")\" in advpng|advdef) ;; cjpeg-mod) echo small ;; *) echo small > \"$out\" ;; esac");
  }
  // The file's existence is the signal. It stays there, so tools started later run without
  // waiting.
  void Release() { testing_support::WriteFile(temp_ / "bin/release", ""); }

  // Declared before manager_, since members are destroyed in reverse order: the manager, which was
  // given the hooks, must go first.
  HookRecorder recorder_;
  TaskManager manager_{workspace_, 2};
};

TEST_F(TaskManagerTest, IncludeRegistersNewFilesInPathOrder) {
  MakeImage("z.png", "png");
  MakeImage("B.jpg", "jpg");
  MakeImage("a.gif", "gif");
  // A PNG signature does not get this file in: when a folder is included, the name has to fit too.
  MakeImage("notes.txt", "png");

  const auto added = manager_.Include({images_});
  // Paths are compared byte by byte, where capitals come first: 'B' is 66 and 'a' is 97, so B.jpg
  // stands before a.gif.
  ASSERT_EQ(Paths(added), (std::vector<std::string>{images_ + "/B.jpg", images_ + "/a.gif", images_ + "/z.png"}));
  EXPECT_EQ(std::stoll(added[1]->ID()), std::stoll(added[0]->ID()) + 1);
  EXPECT_EQ(std::stoll(added[2]->ID()), std::stoll(added[1]->ID()) + 1);
  EXPECT_EQ(added[0]->OriginalSize, 1000);

  // Files already listed get no second record, and a path that does not exist is passed over.
  EXPECT_TRUE(manager_.Include({images_, images_ + "/missing"}).empty());
  MakeImage("A.png", "png");
  EXPECT_EQ(Paths(manager_.Include({images_})), std::vector<std::string>{images_ + "/A.png"});
  // A.png was included last but stands first: the list is ordered by path, not by time of arrival.
  EXPECT_EQ(Paths(*manager_.Images()),
            (std::vector<std::string>{images_ + "/A.png", images_ + "/B.jpg", images_ + "/a.gif", images_ + "/z.png"}));
}

TEST_F(TaskManagerTest, LooksImagesUpByIDThenByPath) {
  const std::string path = MakeImage("a.png", "png");
  EXPECT_TRUE(manager_.Images()->empty());
  const ImagePtr image = manager_.Include({path}).at(0);
  EXPECT_EQ(manager_.GetImage(image->ID()), image);
  EXPECT_EQ(manager_.GetImage(path), image);
  EXPECT_EQ(manager_.GetImage("0"), nullptr);
  // The folder of a listed image is no image itself, so a lookup takes the whole path and not the
  // start of one.
  EXPECT_EQ(manager_.GetImage(images_), nullptr);
}

TEST_F(TaskManagerTest, WorkersReportStartThenTheirEnd) {
  // Each kind of image gets its own ending: pngquant-mod writes 6 bytes, "small" and a newline,
  // cjpeg-mod gives 5000 for an input of 1000, and gifsicle fails.
  tools_.AddAll(
      "case \"$(basename \"$0\")\" in\n"
      "  advpng|advdef) ;;\n"
      "  pngquant-mod) echo small > \"$out\" ;;\n"
      "  cjpeg-mod) head -c 5000 /dev/zero ;;\n"
      "  gifsicle) echo broken >&2; exit 1 ;;\n"
      "esac");
  MakeImage("good.png", "png");
  MakeImage("larger.jpg", "jpg");
  MakeImage("failing.gif", "gif");
  MakeImage("bitmap.png", "bmp");
  const auto images = manager_.Include({this->images_});
  manager_.Compress({}, InPlace());
  ASSERT_TRUE(recorder_.WaitForEnds(4));

  // The result of the search is used without a check, so the name must belong to an included
  // image.
  const auto byName = [&](const std::string& name) {
    return *std::find_if(images.begin(), images.end(), [&](const ImagePtr& i) { return i->Path.ends_with(name); });
  };
  // A failing tool and an unsupported format reach the hooks with the same message; only a result
  // that is too large has its own.
  const std::pair<std::string, std::string> expected[] = {
      {"good.png", "success"},
      {"larger.jpg", "failed COMPRESS_LARGER"},
      {"failing.gif", "failed COMPRESS_FAILED"},
      {"bitmap.png", "failed COMPRESS_FAILED"},
  };
  for (const auto& [name, end] : expected) {
    const ImagePtr image = byName(name);
    // Cuts the 6 letters of "failed" and puts the ID in between: for image 2, "failed
    // COMPRESS_LARGER" becomes "failed 2 COMPRESS_LARGER".
    const std::string endEvent =
        end.starts_with("failed") ? "failed " + image->ID() + end.substr(6) : "success " + image->ID();
    EXPECT_EQ(recorder_.EventsOf(image), (std::vector<std::string>{"start " + image->ID(), endEvent})) << name;
  }
  EXPECT_TRUE(recorder_.StartAndEndShareAWorkerThread());
  EXPECT_TRUE(byName("good.png")->Snapshot()->IsCompressed);
}

TEST_F(TaskManagerTest, CompressingACompressedImageKeepsItsOptionAndFails) {
  tools_.AddAllWritingZeros(100);
  const ImagePtr image = manager_.Include({MakeImage("a.png", "png")}).at(0);
  // The image is named twice but must run once; another run would add a start and a failure to the
  // four events expected below.
  manager_.Compress({image->ID(), image->ID()}, InPlace());
  ASSERT_TRUE(recorder_.WaitForEnds(1));
  manager_.Compress({image->Path}, std::make_shared<const Option>(Option{temp_ / "elsewhere", ""}));
  ASSERT_TRUE(recorder_.WaitForEnds(2));

  EXPECT_EQ(recorder_.EventsOf(image),
            (std::vector<std::string>{"start " + image->ID(), "success " + image->ID(), "start " + image->ID(),
                                      "failed " + image->ID() + " COMPRESS_FAILED"}));
  // The refused request named another folder. The compressed path is still the image's own, so the
  // option of the first compression has stayed in force.
  EXPECT_EQ(image->CompressedImagePath(), image->Path);
}

TEST_F(TaskManagerTest, RestoreCancelsAWaitingCompression) {
  InstallBlockingTools();
  for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) MakeImage(name, "png");
  const auto images = manager_.Include({this->images_});
  manager_.Compress({}, InPlace());
  // Two workers hold the slots and a third runs while the dispatcher waits: the fourth stays queued.
  manager_.Restore({images[3]->ID(), "nothing"});
  // Only after the restore: with the tools free to finish earlier, the fourth image could have
  // started before it was cancelled.
  Release();
  // Three ends and not four, as a cancelled image reports neither a start nor an end.
  ASSERT_TRUE(recorder_.WaitForEnds(3));
  EXPECT_TRUE(recorder_.EventsOf(images[3]).empty());
  EXPECT_EQ(ReadFile(images[3]->Path).size(), 1000u);
}

TEST_F(TaskManagerTest, RestoreAndRemoveBringBackTheUntouchedFile) {
  tools_.AddAllWritingZeros(100);
  const std::string out = temp_ / "out";
  std::filesystem::create_directories(out);
  const auto images =
      manager_.Include({MakeImage("a.png", "png"), MakeImage("b.png", "png"), MakeImage("c.png", "png")});
  manager_.Compress({images[0]->ID(), images[1]->Path}, InPlace());
  manager_.Compress({images[2]->ID()}, std::make_shared<const Option>(Option{out, ""}));
  ASSERT_TRUE(recorder_.WaitForEnds(3));
  const std::string thumbnail = temp_ / "cache/thumbnail/" + store::CacheName(images[0]->Path);
  testing_support::WriteFile(thumbnail, "png");
  // The file was written by hand, so the record has to be told that it has a thumbnail for Remove
  // to delete.
  TaskImagePeer::MarkThumbnail(*images[0]);

  manager_.Restore({images[1]->Path});
  EXPECT_EQ(ReadFile(images[1]->Path).size(), 1000u);
  EXPECT_FALSE(images[1]->Snapshot()->IsCompressed);

  // The first image was compressed in place and gets its bytes back. The third wrote to another
  // folder, and there Remove leaves the output where it is, whereas Restore would delete it. The
  // name "nothing" matches no image and is passed over.
  manager_.Remove({images[0]->ID(), images[2]->Path, "nothing"});
  EXPECT_EQ(ReadFile(images[0]->Path).size(), 1000u);
  EXPECT_EQ(ListFolder(BackupFolder()), "");
  EXPECT_FALSE(std::filesystem::exists(thumbnail));
  EXPECT_EQ(ListFolder(out), "c.png");
  EXPECT_EQ(Paths(*manager_.Images()), std::vector<std::string>{images[1]->Path});

  const auto again = manager_.Include({this->images_});
  ASSERT_EQ(Paths(again), (std::vector<std::string>{images[0]->Path, images[2]->Path}));
  // Numbers are not given out again: the new record of a.png has to come after the highest one
  // used so far, not take back its old number.
  EXPECT_GT(std::stoll(again[0]->ID()), std::stoll(images[2]->ID()));
}

// Keeping a result for good frees its backup's space: the original is gone, so nothing is left to
// restore, and the journal no longer names it.
TEST_F(TaskManagerTest, DroppingOriginalsFreesTheirBackupsAndEndsTheirUndo) {
  tools_.AddAllWritingZeros(100);
  const std::string out = temp_ / "out";
  const auto images = manager_.Include({MakeImage("a.png", "png"), MakeImage("b.png", "png")});
  manager_.Compress({images[0]->ID()}, InPlace());
  manager_.Compress({images[1]->ID()}, std::make_shared<const Option>(Option{out, ""}));
  ASSERT_TRUE(recorder_.WaitForEnds(2));
  // Only the image compressed in place has a backup, so its 1000 bytes are the whole sum.
  EXPECT_EQ(manager_.Journaled().ListedBackupBytes, 1000);

  // Returns the bytes freed and the errors by image ID. The second image is refused because its
  // output went elsewhere and no backup was made.
  auto [freed, refused] = manager_.DropOriginals({images[0]->ID(), images[1]->ID()});
  EXPECT_EQ(freed, 1000);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_TRUE(refused.at(images[1]->ID()).Is(ErrorNothingToDrop));
  EXPECT_EQ(ListFolder(BackupFolder()), "");
  EXPECT_EQ(manager_.Journaled().BackupBytes, 0);
  // The result is still a compressed one, but it can no longer be undone; after a drop, the two
  // flags differ.
  EXPECT_TRUE(images[0]->Snapshot()->IsCompressed);
  EXPECT_FALSE(images[0]->Snapshot()->Undoable);
  EXPECT_EQ(manager_.Restore({images[0]->ID()}).at(images[0]->ID()).Message(),
            "its original was dropped: there is nothing to restore");
  EXPECT_EQ(ReadFile(images[0]->Path), std::string(100, '\0'));
}

// A listing made at a count is reused for as long as the count stays: each change of the list or of a
// state must move it, and reads and requests that change nothing must not (or nothing would be reused).
TEST_F(TaskManagerTest, TheChangeCountMovesWithEachChangeOfTheListOrAStateAlone) {
  tools_.AddAllWritingZeros(100);
  uint64_t last = manager_.CountedImageList().Changes;
  // Stores the new count and tells whether it differs from the last one, so each call judges just
  // the steps since the call before.
  auto moved = [&] {
    const uint64_t now = manager_.CountedImageList().Changes;
    return std::exchange(last, now) != now;
  };
  const auto images = manager_.Include({MakeImage("a.png", "png"), MakeImage("b.png", "png")});
  EXPECT_TRUE(moved()) << "include";
  manager_.Include({images_});
  (void)manager_.Images();
  (void)manager_.CurrentActivity();
  EXPECT_FALSE(moved()) << "include of nothing new, reads";
  // Kept to show below that a compression changes an image's state and not the list.
  const ImageList before = manager_.Images();
  manager_.Compress({images[0]->ID()}, InPlace());
  ASSERT_TRUE(recorder_.WaitForEnds(1));
  // Read right after the wait, so a worker has to move the count before it reports its end.
  EXPECT_TRUE(moved()) << "compression";
  EXPECT_EQ(manager_.Images(), before);
  manager_.Compress({images[0]->ID()}, InPlace());
  // The refused request reports an end too, which makes it the second of this test.
  ASSERT_TRUE(recorder_.WaitForEnds(2));
  EXPECT_FALSE(moved()) << "a compression refused";
  EXPECT_TRUE(manager_.Restore({images[0]->ID()}).empty());
  EXPECT_TRUE(moved()) << "restore";
  manager_.Remove({"nothing"});
  EXPECT_FALSE(moved()) << "removal of nothing";
  manager_.Remove({images[1]->ID()});
  EXPECT_TRUE(moved()) << "removal";
}

// A worker lets its slot go when its tools are done, so what is bounded is the tools running at once.
TEST_F(TaskManagerTest, RunsTheToolsOfAtMostOneImageMoreThanItHasSlots) {
  const std::string runs = temp_ / "runs";
  // Each tool call appends a plus when it starts and a minus when it is done. The 0.2 seconds in
  // between make the runs overlap, so that parallel work shows in the file.
  tools_.AddAll("echo + >> '" + runs + "'; sleep 0.2; echo - >> '" + runs + "'\n" +
                "case \"$(basename \"$0\")\" in advpng|advdef) ;; *) echo small > \"$out\" ;; esac");
  for (int i = 0; i < 8; ++i) MakeImage("i" + std::to_string(i) + ".gif", "gif");
  manager_.Include({images_});
  manager_.Compress({}, InPlace());
  ASSERT_TRUE(recorder_.WaitForEnds(8));
  int running = 0;
  int most = 0;
  for (const char c : ReadFile(runs)) {
    // The signs "+ + - +" take the number running through 1, 2, 1 and 2, so the most at once is 2.
    // The line breaks are skipped.
    if (c == '+') most = std::max(most, ++running);
    if (c == '-') --running;
  }
  // At most 3 means two slots and one image more. The lower bound matters as well, since a manager
  // that ran one tool at a time would pass the first check.
  EXPECT_LE(most, 3);
  EXPECT_GE(most, 2);
}

TEST_F(TaskManagerTest, ShutdownEndsRunningToolsAndRollsBack) {
  testing_support::FifoSignal started(temp_ / "started");
  // The echo tells the test that the tool is running. exec then puts sleep in the place of the
  // shell, so no shell is left waiting on a child when the process is ended.
  tools_.AddAll("echo > '" + temp_ / "started" + "'; exec sleep 600");
  const ImagePtr image = manager_.Include({MakeImage("a.png", "png")}).at(0);
  const std::string before = ReadFile(image->Path);
  manager_.Compress({}, InPlace());
  ASSERT_TRUE(started.Wait());

  manager_.Shutdown();
  // There is no wait for ends here: Shutdown must return only after the worker has rolled back and
  // reported.
  EXPECT_EQ(recorder_.EventsOf(image),
            (std::vector<std::string>{"start " + image->ID(), "failed " + image->ID() + " COMPRESS_FAILED"}));
  EXPECT_EQ(ReadFile(image->Path), before);
  EXPECT_EQ(ListFolder(images_), "a.png");
  EXPECT_EQ(ListFolder(BackupFolder()), "");
}

TEST_F(TaskManagerTest, ReportsWhatWaitsAndWhatRuns) {
  testing_support::FifoSignal started(temp_ / "started");
  tools_.AddAll("echo > '" + temp_ / "started" +
                "'\n"
                "while [ ! -e \"$(dirname \"$0\")/release\" ]; do sleep 0.02; done\n"
                "case \"$(basename \"$0\")\" in advpng|advdef) ;; *) echo small > \"$out\" ;; esac");
  for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png"}) MakeImage(name, "png");
  const auto images = manager_.Include({this->images_});
  // The IDs run against the order of the paths, from e to a. The queue must follow the request: e,
  // d and c run while b and then a wait, which a queue sorted by path would get wrong.
  manager_.Compress({images[4]->ID(), images[3]->ID(), images[2]->ID(), images[1]->ID(), images[0]->ID()}, InPlace());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(started.Wait());

  // Two workers hold the slots and a third runs while the dispatcher waits for one.
  const Activity activity = manager_.CurrentActivity();
  EXPECT_EQ(Paths(activity.Waiting), (std::vector<std::string>{images[1]->Path, images[0]->Path}));
  std::vector<std::string> running = Paths(activity.Running);
  // The order among the running images is not part of the check, so they are sorted before the
  // comparison.
  std::sort(running.begin(), running.end());
  EXPECT_EQ(running, (std::vector<std::string>{images[2]->Path, images[3]->Path, images[4]->Path}));
  Release();
  ASSERT_TRUE(recorder_.WaitForEnds(5));
  EXPECT_TRUE(manager_.CurrentActivity().Waiting.empty());
}

// Requests of every kind from several threads while compressions commit and roll back: when all is
// done and restored, every image holds its own bytes again and no backup is left.
TEST_F(TaskManagerTest, ConcurrentRequestsLeaveEveryImageWhole) {
  tools_.AddAllWritingZeros(100);
  std::map<std::string, std::string> originals;
  for (int i = 0; i < 12; ++i) {
    const std::string path = MakeImage("i" + std::to_string(i) + (i % 3 ? ".png" : ".gif"), i % 3 ? "png" : "gif");
    // The number makes each image's content its own, so bytes brought back from another image's
    // backup would be noticed.
    testing_support::WriteFile(path, ReadFile(path) + std::to_string(i));
    originals[path] = ReadFile(path);
  }
  const auto images = manager_.Include({this->images_});
  std::vector<std::thread> clients;
  for (int c = 0; c < 4; ++c) {
    // The client's number is captured by copy, since the loop goes on changing c while the threads
    // run.
    clients.emplace_back([&, c] {
      for (int step = 0; step < 150; ++step) {
        // With 12 images, steps of 7 reach each of them in turn, as 7 and 12 share no factor. The
        // request changes with a period of 5, so within 60 steps a client makes each kind of
        // request on each image, and 150 steps cover that twice.
        const ImagePtr& image = images[static_cast<std::size_t>(step * 7 + c) % images.size()];
        switch ((step + c) % 5) {
          case 0: manager_.Compress({image->ID()}, InPlace()); break;
          case 1: manager_.Restore({image->Path}); break;
          case 2: (void)manager_.Thumbnail(image); break;
          case 3: (void)manager_.Images(); break;
          default:
            (void)manager_.CurrentActivity();
            (void)image->OriginalImagePath();
            break;
        }
      }
    });
  }
  for (std::thread& client : clients) client.join();
  // Looks up to 6000 times, 10 milliseconds apart, so for about a minute. Ends cannot be counted
  // here, because restores cancel a number of compressions that differs from run to run.
  for (int i = 0; i < 6000; ++i) {
    const Activity activity = manager_.CurrentActivity();
    if (activity.Waiting.empty() && activity.Running.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (const ImagePtr& image : images) {
    // Asked for whatever state the image ended in. The errors returned are passed over, as the
    // bytes on disk are what counts.
    manager_.Restore({image->ID()});
    EXPECT_EQ(ReadFile(image->Path), originals[image->Path]) << image->Path;
  }
  EXPECT_EQ(ListFolder(BackupFolder()), "");
}

// zorv deletes only what it recorded as its own: files shaped like its scratch files, however old, are
// the user's.
TEST_F(TaskManagerTest, IncludeLeavesFilesThatOnlyLookLikeScratchFiles) {
  MakeImage("a.png", "png");
  // One looks like a scratch file beside a.png, the other like a scratch folder with an image in
  // it.
  const std::vector<std::string> lookalikes = {images_ + "/.a.png.zorv-Ab12Cd", images_ + "/.zorv-Xy34Zw/b.png"};
  for (const std::string& path : lookalikes) {
    testing_support::WriteFile(path, "someone's own");
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  }
  // Only a.png is taken in; b.png, in a folder whose name starts with a dot, gets no record.
  EXPECT_EQ(manager_.Include({images_}).size(), 1u);
  for (const std::string& path : lookalikes) EXPECT_TRUE(std::filesystem::exists(path)) << path;
}

}  // namespace
}  // namespace task
