#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "task/cache_name.h"
#include "task/errors.h"
#include "task/task_fixture.h"
#include "task/task_manager.h"
#include "support/test_support.h"

namespace task {
namespace {

using task_testing::ListFolder;
using task_testing::TaskTest;
using testing_support::ReadFile;

// Collects hook calls as "start <id>", "success <id>" or "failed <id> <error>", with the calling thread.
class HookRecorder {
 public:
  Hooks hooks() {
    return Hooks{
        [this](const ImagePtr& image) { record("start " + image->ID(), +1); },
        [this](const ImagePtr& image) { record("success " + image->ID(), -1); },
        [this](const ImagePtr& image, const util::Error& err) {
          record("failed " + image->ID() + " " + err.message(), -1);
        },
    };
  }
  // Waits until `ends` workers reported their end; false after a minute.
  bool WaitForEnds(int ends) {
    std::unique_lock lock(mu);
    return changed.wait_for(lock, std::chrono::minutes(1), [&] { return endCount >= ends; });
  }
  std::vector<std::string> EventsOf(const ImagePtr& image) {
    std::scoped_lock lock(mu);
    std::vector<std::string> out;
    for (const auto& [event, thread] : events) {
      const std::string id = event.substr(event.find(' ') + 1);
      if (id == image->ID() || id.rfind(image->ID() + " ", 0) == 0) out.push_back(event);
    }
    return out;
  }
  // Every worker's start and end came from one thread that is not the test's.
  bool StartAndEndShareAWorkerThread() {
    std::scoped_lock lock(mu);
    for (const auto& [event, thread] : events) {
      if (thread == std::this_thread::get_id()) return false;
    }
    return true;
  }
  int maxRunning() {
    std::scoped_lock lock(mu);
    return maxRunning_;
  }

 private:
  void record(std::string event, int delta) {
    std::scoped_lock lock(mu);
    events.emplace_back(std::move(event), std::this_thread::get_id());
    running += delta;
    maxRunning_ = std::max(maxRunning_, running);
    if (delta < 0) ++endCount;
    changed.notify_all();
  }
  std::mutex mu;
  std::condition_variable changed;
  std::vector<std::pair<std::string, std::thread::id>> events;
  int running = 0, maxRunning_ = 0, endCount = 0;
};

std::vector<std::string> Paths(const std::vector<ImagePtr>& images) {
  std::vector<std::string> paths;
  for (const ImagePtr& image : images) paths.push_back(image->Path);
  return paths;
}

class TaskManagerTest : public TaskTest {
 protected:
  TaskManagerTest() {
    manager.SetHooks(recorder.hooks());
    EXPECT_TRUE(manager.OpenHistory().ok());
  }
  std::shared_ptr<const Option> InPlace() { return std::make_shared<const Option>(); }
  // Tools that wait until Release() before writing a small output.
  void InstallBlockingTools() {
    InstallTools(
        "while [ ! -e \"$(dirname \"$0\")/release\" ]; do sleep 0.02; done\n"
        "case \"$(basename \"$0\")\" in advpng|advdef) ;; cjpeg-mod) echo small ;; *) echo small > \"$out\" ;; esac");
  }
  void Release() { testing_support::WriteFile(temp / "bin/release", ""); }

  HookRecorder recorder;
  TaskManager manager{2};
};

TEST_F(TaskManagerTest, IncludeRegistersNewFilesInPathOrder) {
  MakeImage("z.png", "png");
  MakeImage("B.jpg", "jpg");
  MakeImage("a.gif", "gif");
  MakeImage("notes.txt", "png");

  const auto added = manager.Include({images});
  ASSERT_EQ(Paths(added), (std::vector<std::string>{images + "/B.jpg", images + "/a.gif", images + "/z.png"}));
  EXPECT_EQ(std::stoll(added[1]->ID()), std::stoll(added[0]->ID()) + 1);
  EXPECT_EQ(std::stoll(added[2]->ID()), std::stoll(added[1]->ID()) + 1);
  EXPECT_EQ(added[0]->OriginalSize, 1000);

  EXPECT_TRUE(manager.Include({images, images + "/missing"}).empty());
  MakeImage("A.png", "png");
  EXPECT_EQ(Paths(manager.Include({images})), std::vector<std::string>{images + "/A.png"});
  EXPECT_EQ(Paths(*manager.Images()),
            (std::vector<std::string>{images + "/A.png", images + "/B.jpg", images + "/a.gif", images + "/z.png"}));
}

TEST_F(TaskManagerTest, LooksImagesUpByIdThenByPath) {
  const std::string path = MakeImage("a.png", "png");
  EXPECT_TRUE(manager.Images()->empty());
  const ImagePtr image = manager.Include({path}).at(0);
  EXPECT_EQ(manager.GetImage(image->ID()), image);
  EXPECT_EQ(manager.GetImage(path), image);
  EXPECT_EQ(manager.GetImage("0"), nullptr);
  EXPECT_EQ(manager.GetImage(images), nullptr);
}

TEST_F(TaskManagerTest, WorkersReportStartThenTheirEnd) {
  InstallTools(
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
  const auto images = manager.Include({this->images});
  manager.Compress({}, InPlace());
  ASSERT_TRUE(recorder.WaitForEnds(4));

  const auto byName = [&](const std::string& name) {
    return *std::find_if(images.begin(), images.end(), [&](const ImagePtr& i) { return i->Path.ends_with(name); });
  };
  const std::pair<std::string, std::string> expected[] = {
      {"good.png", "success"},
      {"larger.jpg", "failed COMPRESS_LARGER"},
      {"failing.gif", "failed COMPRESS_FAILED"},
      {"bitmap.png", "failed COMPRESS_FAILED"},
  };
  for (const auto& [name, end] : expected) {
    const ImagePtr image = byName(name);
    const std::string endEvent =
        end.starts_with("failed") ? "failed " + image->ID() + end.substr(6) : "success " + image->ID();
    EXPECT_EQ(recorder.EventsOf(image), (std::vector<std::string>{"start " + image->ID(), endEvent})) << name;
  }
  EXPECT_TRUE(recorder.StartAndEndShareAWorkerThread());
  EXPECT_TRUE(byName("good.png")->Snapshot().IsCompressed);
}

TEST_F(TaskManagerTest, CompressingACompressedImageKeepsItsOptionAndFails) {
  InstallToolsWriting(100);
  const ImagePtr image = manager.Include({MakeImage("a.png", "png")}).at(0);
  manager.Compress({image->ID(), image->ID()}, InPlace());
  ASSERT_TRUE(recorder.WaitForEnds(1));
  manager.Compress({image->Path}, std::make_shared<const Option>(Option{temp / "elsewhere", ""}));
  ASSERT_TRUE(recorder.WaitForEnds(2));

  EXPECT_EQ(recorder.EventsOf(image),
            (std::vector<std::string>{"start " + image->ID(), "success " + image->ID(), "start " + image->ID(),
                                      "failed " + image->ID() + " COMPRESS_FAILED"}));
  EXPECT_EQ(image->CompressedImagePath(), image->Path);
}

TEST_F(TaskManagerTest, RestoreCancelsAWaitingCompression) {
  InstallBlockingTools();
  for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) MakeImage(name, "png");
  const auto images = manager.Include({this->images});
  manager.Compress({}, InPlace());
  // Two workers hold the slots and a third runs while the dispatcher waits: the fourth stays queued.
  manager.Restore({images[3]->ID(), "nothing"});
  Release();
  ASSERT_TRUE(recorder.WaitForEnds(3));
  EXPECT_TRUE(recorder.EventsOf(images[3]).empty());
  EXPECT_EQ(ReadFile(images[3]->Path).size(), 1000u);
}

TEST_F(TaskManagerTest, RestoreAndRemoveBringBackTheUntouchedFile) {
  InstallToolsWriting(100);
  const std::string out = temp / "out";
  std::filesystem::create_directories(out);
  const auto images =
      manager.Include({MakeImage("a.png", "png"), MakeImage("b.png", "png"), MakeImage("c.png", "png")});
  manager.Compress({images[0]->ID(), images[1]->Path}, InPlace());
  manager.Compress({images[2]->ID()}, std::make_shared<const Option>(Option{out, ""}));
  ASSERT_TRUE(recorder.WaitForEnds(3));
  const std::string thumbnail = temp / "cache/thumbnail/" + CacheName(images[0]->Path);
  testing_support::WriteFile(thumbnail, "png");
  TaskImagePeer::MarkThumbnail(*images[0]);

  manager.Restore({images[1]->Path});
  EXPECT_EQ(ReadFile(images[1]->Path).size(), 1000u);
  EXPECT_FALSE(images[1]->Snapshot().IsCompressed);

  manager.Remove({images[0]->ID(), images[2]->Path, "nothing"});
  EXPECT_EQ(ReadFile(images[0]->Path).size(), 1000u);
  EXPECT_EQ(ListFolder(BackupFolder()), "");
  EXPECT_FALSE(std::filesystem::exists(thumbnail));
  EXPECT_EQ(ListFolder(out), "c.png");
  EXPECT_EQ(Paths(*manager.Images()), std::vector<std::string>{images[1]->Path});

  const auto again = manager.Include({this->images});
  ASSERT_EQ(Paths(again), (std::vector<std::string>{images[0]->Path, images[2]->Path}));
  EXPECT_GT(std::stoll(again[0]->ID()), std::stoll(images[2]->ID()));
}

TEST_F(TaskManagerTest, RunsAtMostOneWorkerMoreThanItHasSlots) {
  InstallTools("sleep 0.2\ncase \"$(basename \"$0\")\" in advpng|advdef) ;; *) echo small > \"$out\" ;; esac");
  for (int i = 0; i < 8; ++i) MakeImage("i" + std::to_string(i) + ".gif", "gif");
  manager.Include({images});
  manager.Compress({}, InPlace());
  ASSERT_TRUE(recorder.WaitForEnds(8));
  EXPECT_LE(recorder.maxRunning(), 3);
  EXPECT_GE(recorder.maxRunning(), 2);
}

TEST_F(TaskManagerTest, ShutdownEndsRunningToolsAndRollsBack) {
  testing_support::FifoSignal started(temp / "started");
  InstallTools("echo > '" + temp / "started" + "'; exec sleep 600");
  const ImagePtr image = manager.Include({MakeImage("a.png", "png")}).at(0);
  const std::string before = ReadFile(image->Path);
  manager.Compress({}, InPlace());
  ASSERT_TRUE(started.Wait());

  manager.Shutdown();
  EXPECT_EQ(recorder.EventsOf(image),
            (std::vector<std::string>{"start " + image->ID(), "failed " + image->ID() + " COMPRESS_FAILED"}));
  EXPECT_EQ(ReadFile(image->Path), before);
  EXPECT_EQ(ListFolder(images), "a.png");
  EXPECT_EQ(ListFolder(BackupFolder()), "");
}

TEST_F(TaskManagerTest, ReportsWhatWaitsAndWhatRuns) {
  testing_support::FifoSignal started(temp / "started");
  InstallTools("echo > '" + temp / "started" +
               "'\n"
               "while [ ! -e \"$(dirname \"$0\")/release\" ]; do sleep 0.02; done\n"
               "case \"$(basename \"$0\")\" in advpng|advdef) ;; *) echo small > \"$out\" ;; esac");
  for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png"}) MakeImage(name, "png");
  const auto images = manager.Include({this->images});
  manager.Compress({images[4]->ID(), images[3]->ID(), images[2]->ID(), images[1]->ID(), images[0]->ID()}, InPlace());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(started.Wait());

  // Two workers hold the slots and a third runs while the dispatcher waits for one.
  const Activity activity = manager.CurrentActivity();
  EXPECT_EQ(Paths(activity.Waiting), (std::vector<std::string>{images[1]->Path, images[0]->Path}));
  std::vector<std::string> running = Paths(activity.Running);
  std::sort(running.begin(), running.end());
  EXPECT_EQ(running, (std::vector<std::string>{images[2]->Path, images[3]->Path, images[4]->Path}));
  Release();
  ASSERT_TRUE(recorder.WaitForEnds(5));
  EXPECT_TRUE(manager.CurrentActivity().Waiting.empty());
}

// Requests of every kind from several threads while compressions commit and roll back: when all is
// done and restored, every image holds its own bytes again and no backup is left.
TEST_F(TaskManagerTest, ConcurrentRequestsLeaveEveryImageWhole) {
  InstallToolsWriting(100);
  std::map<std::string, std::string> originals;
  for (int i = 0; i < 12; ++i) {
    const std::string path = MakeImage("i" + std::to_string(i) + (i % 3 ? ".png" : ".gif"), i % 3 ? "png" : "gif");
    testing_support::WriteFile(path, ReadFile(path) + std::to_string(i));
    originals[path] = ReadFile(path);
  }
  const auto images = manager.Include({this->images});
  std::vector<std::thread> clients;
  for (int c = 0; c < 4; ++c) {
    clients.emplace_back([&, c] {
      for (int step = 0; step < 150; ++step) {
        const ImagePtr& image = images[static_cast<std::size_t>(step * 7 + c) % images.size()];
        switch ((step + c) % 5) {
          case 0: manager.Compress({image->ID()}, InPlace()); break;
          case 1: manager.Restore({image->Path}); break;
          case 2: (void)manager.Thumbnail(image); break;
          case 3: (void)manager.Images(); break;
          default:
            (void)manager.CurrentActivity();
            (void)image->OriginalImagePath();
            break;
        }
      }
    });
  }
  for (std::thread& client : clients) client.join();
  for (int i = 0; i < 6000; ++i) {
    const Activity activity = manager.CurrentActivity();
    if (activity.Waiting.empty() && activity.Running.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (const ImagePtr& image : images) {
    manager.Restore({image->ID()});
    EXPECT_EQ(ReadFile(image->Path), originals[image->Path]) << image->Path;
  }
  EXPECT_EQ(ListFolder(BackupFolder()), "");
}

TEST_F(TaskManagerTest, IncludeRemovesCopiesThatAKilledCompressionLeft) {
  MakeImage("a.png", "png");
  const std::string left = images + "/.a.png.zorv-Ab12Cd";
  testing_support::WriteFile(left, "half written");
  std::filesystem::last_write_time(left, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  const std::string underWay = images + "/.b.png.zorv-Xy34Zw";  // written since this process started
  testing_support::WriteFile(underWay, "being written");
  const std::string lookalike = images + "/.a.png.zorv-old";
  testing_support::WriteFile(lookalike, "someone's own");
  std::filesystem::last_write_time(lookalike, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));

  testing::internal::CaptureStdout();
  EXPECT_EQ(manager.Include({images}).size(), 1u);
  EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::HasSubstr("[task] removed " + left));
  EXPECT_FALSE(std::filesystem::exists(left));
  EXPECT_TRUE(std::filesystem::exists(underWay));
  EXPECT_TRUE(std::filesystem::exists(lookalike));
}

}  // namespace
}  // namespace task
