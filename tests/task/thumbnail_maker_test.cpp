/*
 * Checks that requests for the same image share one decode and that the limit given to the maker
 * holds. Twelve threads ask for four images, three threads each, while a fake decode keeps its
 * callers blocked. The test waits until two decodes are inside, releases them all, joins the
 * threads and only then reads the counts and results.
 */
#include "task/thumbnail_maker.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <thread>
#include <vector>

#include "task/task_fixture.h"

namespace task {
namespace {

// Stands in for decoding: counts the calls per image and how many run at once, and holds each call
// until released; a finished call leaves the thumbnail recorded, as the real one does.
class HeldMaker {
 public:
  ThumbnailMaker::Result Make(TaskImage& image) {
    std::unique_lock lock(mu_);
    ++calls_[image.Path];
    ++running_;
    maxRunning_ = std::max(maxRunning_, running_);
    changed_.notify_all();
    // Waiting gives up mu_, so further calls can enter and be counted. released_ is never reset,
    // so calls that start after Release() pass straight through.
    changed_.wait(lock, [this] { return released_; });
    --running_;
    TaskImagePeer::MarkThumbnail(image);
    return {image.CachedThumbnailPath(), {}};
  }
  bool WaitUntilRunning(int count) {
    std::unique_lock lock(mu_);
    // The timeout turns a maker that never reaches the count into a failed check instead of a
    // hang.
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return running_ == count; });
  }
  void Release() {
    std::scoped_lock lock(mu_);
    released_ = true;
    changed_.notify_all();
  }
  std::map<std::string, int> Calls() {
    std::scoped_lock lock(mu_);
    return calls_;
  }
  int MaxRunning() {
    std::scoped_lock lock(mu_);
    return maxRunning_;
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  std::map<std::string, int> calls_;
  int running_ = 0;
  int maxRunning_ = 0;
  bool released_ = false;
};

using ThumbnailMakerTest = task_testing::TaskTest;

TEST_F(ThumbnailMakerTest, SharesOneDecodePerImageAndBoundsHowManyRun) {
  HeldMaker held;
  ThumbnailMaker maker(2, [&held](TaskImage& image) { return held.Make(image); });
  std::vector<ImagePtr> images;
  for (const char* name : {"/a.png", "/b.png", "/c.png", "/d.png"}) images.push_back(task_testing::Record(name, 1));

  std::vector<std::thread> requests;
  std::vector<ThumbnailMaker::Result> results(12);
  for (std::size_t i = 0; i < results.size(); ++i) {
    // i is copied because the loop goes on changing it. Each thread writes its own slot of a
    // vector sized beforehand, so no lock is needed. Requests 1, 5 and 9 all ask for /b.png.
    requests.emplace_back([&, i] { results[i] = maker.PathOf(images[i % images.size()]); });
  }
  ASSERT_TRUE(held.WaitUntilRunning(2));
  held.Release();
  for (std::thread& request : requests) request.join();

  EXPECT_EQ(held.MaxRunning(), 2);
  for (const auto& [path, calls] : held.Calls()) EXPECT_EQ(calls, 1) << path;
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_FALSE(results[i].second);
    EXPECT_EQ(results[i].first, images[i % images.size()]->CachedThumbnailPath());
  }
}

}  // namespace
}  // namespace task
