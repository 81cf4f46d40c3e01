/*
 * Tests how a compression result is scored against its image, and what follows from the score. The
 * measuring itself comes first, on small pictures and animations; then compressions run with fake
 * tools and a made-up scorer, to see whether the result is kept and the folders are left clean.
 * The last part is about threads: a pool bounds the measures under way, and a dispatcher goes on
 * with other images while one is scored. Waits there have deadlines, so that a lost wakeup fails a
 * test rather than hanging it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "img/animation_fixtures.h"
#include "task/dispatcher.h"
#include "task/errors.h"
#include "task/result_score.h"
#include "task/score_pool.h"
#include "task/task_fixture.h"

namespace task {
namespace {

using task_testing::TaskTest;
using testing_support::ListFolder;
using testing_support::ReadFile;
using testing_support::WriteFile;

class ResultScore : public TaskTest {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    WriteFile(images_ + "/" + name, bytes);
    return images_ + "/" + name;
  }
};

TEST_F(ResultScore, MeasuresWhatThePicturesShowAndTheWorstFrame) {
  const std::string noise = PNGBytes(32, true);
  const std::string flat = PNGBytes(32, false);
  const std::string image = Write("noise.png", noise);
  // The same pixels in other bytes: an animation of one frame is another file showing the same picture.
  auto [same, sameErr] = ScoreResult(image, Write("same.png", img_testing::AnimatedPNG(32, 32, {{noise}})));
  ASSERT_EQ(sameErr.Message(), "");
  EXPECT_EQ(same, 100);
  auto [flattened, flatErr] = ScoreResult(image, Write("flat.png", flat));
  ASSERT_EQ(flatErr.Message(), "");
  // Scores do not end at 0: a picture that lost its content falls below it.
  EXPECT_LT(flattened, 0);

  const std::string animation = Write("animation.png", img_testing::AnimatedPNG(32, 32, {{noise}, {noise}, {noise}}));
  const std::string oneFrameLost = Write("lost.png", img_testing::AnimatedPNG(32, 32, {{noise}, {flat}, {noise}}));
  auto [worst, worstErr] = ScoreResult(animation, oneFrameLost);
  ASSERT_EQ(worstErr.Message(), "");
  // Only the middle frame differs, and the result equals the score of that loss alone. An average
  // over the three frames would be far higher, with two of them at 100.
  EXPECT_EQ(worst, flattened);
}

TEST_F(ResultScore, SaysWhyItCannotMeasure) {
  const std::string image = Write("noise.png", PNGBytes(32, true));
  // The first 40 bytes hold the PNG signature and the header chunk, 33 bytes together, but no
  // complete chunk after them. The second case decodes well, yet has two frames against the
  // image's one.
  const std::pair<std::string, std::string> cases[] = {
      {Write("cut.png", PNGBytes(32, true).substr(0, 40)), "the result cannot be decoded: "},
      {Write("frames.png", img_testing::AnimatedPNG(32, 32, {{PNGBytes(32, true)}, {PNGBytes(32, true)}})),
       "the result shows another number of frames"},
  };
  for (const auto& [result, reason] : cases) {
    EXPECT_THAT(ScoreResult(image, result).second.Message(), testing::StartsWith(reason)) << result;
  }
  EXPECT_THAT(ScoreResult(images_ + "/missing.png", image).second.Message(),
              testing::StartsWith("the image cannot be decoded: "));
}

class ScoredCompression : public TaskTest {
 protected:
  // The tools write the flat picture while the image is noise, so their result is smaller and the
  // compression gets as far as asking the scorer.
  ScoredCompression() { InstallToolsWritingPNG(32); }
  ImagePtr Image(Option option = {}) {
    const std::string noise = PNGBytes(32, true);
    WriteFile(images_ + "/a.png", noise);
    auto image = NewImage(images_ + "/a.png", static_cast<int64_t>(noise.size()));
    TaskImagePeer::SetOption(*image, std::move(option));
    return image;
  }
  // A scorer that says `score` of every result, and records what it was shown.
  TaskImage::Scorer Saying(std::optional<double> score, base::Error err = {}) {
    // The result is read during the call, since its file may be moved or removed once the scorer
    // has answered. The returned function writes to the fixture, so it must not outlive it.
    return [this, score, err](const std::string& image, const std::string& result) {
      shown_ = {image, ReadFile(result)};
      return std::make_pair(score, err);
    };
  }
  std::pair<std::string, std::string> shown_;
};

// A result under the floor, or under the option's target, is kept no more than one that is not smaller.
TEST_F(ScoredCompression, AResultUnderTheFloorOrTheTargetIsKeptNoMoreThanOneThatIsNotSmaller) {
  // The limits are compared with the unrounded score: 49.96 is refused though its message says
  // 50.0, while 50 passes, and 84.96 misses a target of 85 that 85 meets. A floor of 0 lets even
  // -40 through, and a target of 0 asks for nothing. No score without an error does not count
  // against the result. In the last row 88 meets the target but not the floor of 90, and the floor
  // gives the reason.
  struct Case {
    int MinScore;
    int Target;
    std::optional<double> Score;
    base::Error Want;
    std::string Reason;
  } cases[] = {
      {kDefaultMinScore, 0, 49.96, ErrorVisiblyWorse, "visibly worse (score 50.0)"},
      {80, 0, 79.5, ErrorVisiblyWorse, "visibly worse (score 79.5)"},
      {kDefaultMinScore, 0, 50, {}, ""},
      {0, 0, -40, {}, ""},
      {kDefaultMinScore, 0, std::nullopt, {}, ""},
      {kDefaultMinScore, 85, 84.96, ErrorCannotReachTarget, "cannot reach score 85 smaller"},
      {kDefaultMinScore, 85, 85, {}, ""},
      {90, 85, 88, ErrorVisiblyWorse, "visibly worse (score 88.0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Reason + " " + std::to_string(c.MinScore) + " " + std::to_string(c.Target));
    Option option;
    option.MinScore = c.MinScore;
    option.Target = c.Target;
    auto image = Image(option);
    const std::string before = ReadFile(image->Path);
    const TaskImage::CompressResult result = image->Compress({}, Saying(c.Score));
    EXPECT_EQ(shown_, std::make_pair(image->Path, PNGBytes(32, false)));
    EXPECT_EQ(result.Ended.Reason, c.Reason);
    // The score is kept in the snapshot for a refused result too, so it can still be shown.
    EXPECT_EQ(image->Snapshot()->Score, c.Score);
    EXPECT_EQ(image->Snapshot()->IsCompressed, !c.Want);
    EXPECT_TRUE(c.Want ? result.Err.Is(c.Want) : result.Err.Ok()) << result.Err.Message();
    if (c.Want) {
      EXPECT_EQ(result.Ended.What, Outcome::State::Kept);
      EXPECT_EQ(image->Snapshot()->Last, result.Ended);
    } else {
      // Undoing the accepted result brings both kinds of row to the same state, so the checks
      // below hold for either: original bytes, no leftover files and no backup. The next row then
      // starts clean.
      ASSERT_TRUE(image->Restore().Ok());
    }
    EXPECT_EQ(ReadFile(image->Path), before);
    EXPECT_EQ(ListFolder(images_), "a.png");
    EXPECT_EQ(ListFolder(BackupFolder()), "");
  }
}

// A tool whose search reaches the target with nothing smaller than the image says so: the image is kept.
TEST_F(ScoredCompression, ASearchThatReachesNothingKeepsTheImage) {
  // The tool itself gives up, with this message and exit code; nothing is written for a scorer to
  // judge.
  tools_.Add("cjpeg-mod", "printf 'cannot reach score 85 smaller\\n' >&2; exit 3");
  Option option;
  option.Target = 85;
  auto image = NewImage(MakeImage("a.jpg", "jpg"), 1000);
  TaskImagePeer::SetOption(*image, option);
  const std::string before = ReadFile(image->Path);
  // A score of 99 would meet the target, so the refusal can come only from the tool.
  const TaskImage::CompressResult result = image->Compress({}, Saying(99));
  EXPECT_TRUE(result.Err.Is(ErrorCannotReachTarget));
  EXPECT_EQ(result.Ended, (Outcome{Outcome::State::Kept, "cannot reach score 85 smaller"}));
  EXPECT_THAT(tools_.CallLog(), testing::HasSubstr("cjpeg-mod -target 85 "));
  EXPECT_EQ(ReadFile(image->Path), before);
  EXPECT_EQ(ListFolder(images_), "a.jpg");
  EXPECT_EQ(ListFolder(BackupFolder()), "");
}

TEST_F(ScoredCompression, AScorerThatFailsEndsTheCompression) {
  auto image = Image();
  const std::string before = ReadFile(image->Path);
  const TaskImage::CompressResult result = image->Compress({}, Saying(std::nullopt, ErrorStopped));
  EXPECT_TRUE(result.Err.Is(ErrorStopped));
  // With an error, a missing score ends as Failed, not Kept; without one, the same missing score
  // lets the result stand.
  EXPECT_EQ(result.Ended, (Outcome{Outcome::State::Failed, "stopped"}));
  EXPECT_EQ(ReadFile(image->Path), before);
  EXPECT_EQ(ListFolder(images_), "a.png");
  EXPECT_EQ(ListFolder(BackupFolder()), "");
}

// Holds every measure until Open(), counting those under way.
class HeldMeasure {
 public:
  // The returned function uses this object's lock and counters, so the object must outlive the
  // pool that calls it.
  ScorePool::Measure Measure() {
    return [this](const std::string&, const std::string&) {
      std::unique_lock lock(mu_);
      most_ = std::max(most_, ++running_);
      changed_.notify_all();
      // Waiting releases the mutex, so further measures can enter and be counted. Once open_ is
      // set it stays so, and later measures pass straight through.
      changed_.wait(lock, [this] { return open_; });
      --running_;
      return std::make_pair(90.0, base::Error());
    };
  }
  bool WaitForRunning(int n) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return running_ >= n; });
  }
  void Open() {
    std::scoped_lock lock(mu_);
    open_ = true;
    changed_.notify_all();
  }
  int Most() {
    std::scoped_lock lock(mu_);
    return most_;
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  int running_ = 0, most_ = 0;
  bool open_ = false;
};

TEST(ScorePool, ScoresOnAsManyThreadsAsItHasAndLetsAStopEndAWait) {
  HeldMeasure held;
  // Declared after the held measure and before the callers: the callers are joined first, then the
  // pool goes, then the measure it uses.
  ScorePool pool(2, held.Measure());
  std::vector<std::jthread> callers;
  std::atomic<int> scored = 0;
  for (int i = 0; i < 4; ++i) {
    callers.emplace_back([&] {
      if (pool.Score("a", "b", {}).first == 90.0) ++scored;
    });
  }
  // With both threads held in a measure, the next request can do nothing but wait, which is the
  // state that the stop has to end.
  ASSERT_TRUE(held.WaitForRunning(2));
  std::stop_source stop;
  std::jthread stopped([&] { EXPECT_TRUE(pool.Score("a", "b", stop.get_token()).second.Is(ErrorStopped)); });
  stop.request_stop();
  // Joined before Open(): no measure has finished yet, so this returns only because the stop ended
  // the wait.
  stopped.join();
  held.Open();
  // Destroying the threads joins them, which makes the count below final. Four calls succeed,
  // though no more than two ran at once.
  callers.clear();
  EXPECT_EQ(scored, 4);
  EXPECT_EQ(held.Most(), 2);
}

// Scoring is off the critical path: the slot of a worker whose result is being scored goes to the next
// image's tools. With one slot, a third image's tools can only run while the first is scored if it did.
TEST_F(TaskTest, AWorkerWhoseResultIsScoredLetsItsSlotGo) {
  InstallToolsWritingPNG(32);
  const std::string noise = PNGBytes(32, true);
  ImageQueue queue;
  std::vector<ImagePtr> images;
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    WriteFile(images_ + "/" + name, noise);
    images.push_back(NewImage(images_ + "/" + name, static_cast<int64_t>(noise.size())));
  }
  std::atomic<bool> sawThird = false;
  const auto measure = [&](const std::string& image, const std::string&) {
    // The first image's score is held back until the third image's path shows up in the tools'
    // log. If the slot stayed taken, that could not happen, and the wait would run out after 20
    // seconds with sawThird false.
    if (image == images[0]->Path) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (tools_.CallLog().find(images[2]->Path) == std::string::npos &&
             std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      sawThird = tools_.CallLog().find(images[2]->Path) != std::string::npos;
    }
    return std::make_pair(100.0, base::Error());
  };
  std::atomic<int> ended = 0;
  {
    // The block destroys the dispatcher before the checks, while the queue, the counter and the
    // images it uses still exist.
    Dispatcher dispatcher(queue, 1, measure);
    Hooks hooks;
    hooks.OnCompressSuccess = [&](const ImagePtr&) { ++ended; };
    // Failures are counted as well, so that a broken compression ends the wait below early; the
    // scores at the end then tell it from a success.
    hooks.OnCompressFailed = [&](const ImagePtr&, const base::Error&, const Outcome&) { ++ended; };
    dispatcher.SetHooks(std::move(hooks));
    // Appended after the hooks are set, so that no end goes uncounted.
    for (const ImagePtr& image : images) queue.Append(image);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ended < 3 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  EXPECT_EQ(ended, 3);
  EXPECT_TRUE(sawThird);
  for (const ImagePtr& image : images) EXPECT_EQ(image->Snapshot()->Score, 100.0) << image->Path;
}

}  // namespace
}  // namespace task
