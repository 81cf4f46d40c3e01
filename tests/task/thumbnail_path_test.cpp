/*
 * Checks that a task image's thumbnail is stored under a name derived from the image's path, that
 * a finished result is remembered, and that a failed attempt is not. The fixture writes a
 * decodable PNG and works out the expected file below the cache folder. The tests then call
 * ThumbnailImagePath, some a second time after changing what is on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "img/thumbnail.h"
#include "store/cache_name.h"
#include "task/task_fixture.h"
#include "task/task_image.h"

namespace task {
namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

class ThumbnailPath : public task_testing::TaskTest {
 protected:
  // A real 8x8 PNG, so the thumbnail maker can decode it.
  std::shared_ptr<TaskImage> PNGImage(const std::string& name) {
    const std::string bytes = PNGBytes(8, true);
    const std::string path = images_ + "/" + name;
    WriteFile(path, bytes);
    return NewImage(path, static_cast<int64_t>(bytes.size()));
  }
  std::string Expected(const TaskImage& image) { return temp_ / "cache/thumbnail/" + store::CacheName(image.Path); }
};

TEST_F(ThumbnailPath, IsMadeOnceAndThenServedFromTheRecord) {
  auto image = PNGImage("a.png");
  auto [path, err] = image->ThumbnailImagePath();
  ASSERT_TRUE(err.Ok()) << err.Message();
  EXPECT_EQ(path, Expected(*image));
  const std::string thumbnail = ReadFile(path);
  // The first byte of a PNG signature is not a letter, so the name is read from bytes 1 to 3.
  EXPECT_EQ(thumbnail.substr(1, 3), "PNG");

  // With the source spoiled and the thumbnail deleted, neither file can supply an answer, so only
  // a remembered path makes the second call succeed.
  WriteFile(image->Path, "no longer an image");
  std::filesystem::remove(path);
  auto [again, againErr] = image->ThumbnailImagePath();
  EXPECT_TRUE(againErr.Ok());
  EXPECT_EQ(again, path);
}

TEST_F(ThumbnailPath, OfAnImageCompressedInPlaceShowsTheBackup) {
  InstallToolsWritingPNG(8);
  auto image = PNGImage("a.png");
  TaskImagePeer::SetOption(*image, {});
  ASSERT_TRUE(image->Compress().Err.Ok());
  auto [path, err] = image->ThumbnailImagePath();
  EXPECT_TRUE(err.Ok()) << err.Message();
  EXPECT_EQ(path, Expected(*image));
}

TEST_F(ThumbnailPath, FailuresCacheNothing) {
  auto image = PNGImage("a.png");
  std::filesystem::create_directories(Expected(*image));  // a folder where the file should go
  auto [path, err] = image->ThumbnailImagePath();
  EXPECT_TRUE(err);
  // A failed write still reports the path it aimed for, unlike the failed decode below, which
  // reports an empty one.
  EXPECT_EQ(path, Expected(*image));

  std::filesystem::remove(Expected(*image));
  auto [retried, retryErr] = image->ThumbnailImagePath();
  EXPECT_TRUE(retryErr.Ok()) << retryErr.Message();
  EXPECT_EQ(ReadFile(retried).substr(1, 3), "PNG");

  auto broken = NewImage(task_testing::TaskTest::MakeImage("broken.png", "png"), 1000);
  auto [none, decodeErr] = broken->ThumbnailImagePath();
  EXPECT_TRUE(decodeErr);
  EXPECT_EQ(none, "");
}

}  // namespace
}  // namespace task
