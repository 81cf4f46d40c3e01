#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "task/task_fixture.h"
#include "task/task_image.h"

namespace task {
namespace {

using testing_support::ReadFile;

using E2ECrash = task_testing::TaskTest;

// A process killed while a tool rewrites an image in place must leave the image as it was, and the next
// start must remove everything the compression wrote, the tool's own files included.
TEST_F(E2ECrash, KilledDuringInPlaceCompressionLeavesTheImageIntact) {
  const std::string marker = temp_ / "half-written";
  tools_.AddAll(
      "case \"$(basename \"$0\")\" in advpng|advdef) exit 0 ;; esac\n"
      "head -c 300 /dev/zero > \"$out\"\n"
      "echo tool > \"$out.tmp\"\n"
      "echo $$ > \"" +
      marker + ".tmp\"; mv \"" + marker + ".tmp\" \"" + marker +
      "\"\n"
      "exec sleep 60");
  const std::string path = MakeImage("a.png", "png");
  const std::string before = ReadFile(path);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto image = NewImage(path, 1000);
    TaskImagePeer::SetOption(*image, {});
    // The parent kills this process while the tool runs: the compression never returns.
    (void)image->Compress();
    ::_exit(0);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_TRUE(std::filesystem::exists(marker)) << "the tool never ran";
  ::kill(std::stoi(ReadFile(marker)), SIGKILL);

  EXPECT_EQ(ReadFile(path), before);
  EXPECT_NE(testing_support::ListFolder(images_), "a.png");
  Reopen();
  EXPECT_EQ(testing_support::ListFolder(images_), "a.png");
}

}  // namespace
}  // namespace task
