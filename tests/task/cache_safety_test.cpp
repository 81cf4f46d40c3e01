// The cache holds copies of the user's photos: no other user may read or plant anything in it, and no
// link found where a cache file goes is ever written through.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "img/thumbnail.h"
#include "task/cache_folder.h"
#include "task/cache_name.h"
#include "task/task_fixture.h"
#include "task/task_image.h"

namespace task {
namespace {

using testing::HasSubstr;
using testing_support::ReadFile;
using testing_support::WriteFile;

class CacheSafety : public task_testing::TaskTest {
 protected:
  // A real 8x8 PNG, so a thumbnail can be made of it, keeping its files in the workspace.
  ImagePtr PNGImage(const std::string& name, const WorkspacePtr& workspace) {
    auto [bytes, err] = img::PNGImageToBytes(img::Image{8, 8, 3, std::vector<uint8_t>(8 * 8 * 3, 90)});
    EXPECT_TRUE(err.Ok());
    WriteFile(images_ + "/" + name, bytes);
    auto image = NewTaskImage(workspace, 1, images_ + "/" + name, static_cast<int64_t>(bytes.size()));
    TaskImagePeer::SetOption(*image, {});
    return image;
  }
  static mode_t Mode(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode;
  }
};

TEST_F(CacheSafety, ALinkPlantedUnderACacheNameIsReplacedNeverFollowed) {
  InstallToolsWriting(20);
  const ImagePtr image = PNGImage("a.png", workspace_);
  const std::string original = ReadFile(image->Path);
  const std::string victim = temp_ / "victim";
  WriteFile(victim, "precious");
  ASSERT_TRUE(workspace_->Cache.Prepare().Ok());
  for (const std::string& folder : {BackupFolder(), temp_ / "cache/thumbnail"}) {
    std::filesystem::create_symlink(victim, folder + "/" + CacheName(image->Path));
  }

  ASSERT_TRUE(image->ThumbnailImagePath().second.Ok());
  ASSERT_TRUE(image->Compress().Ok());
  EXPECT_EQ(ReadFile(victim), "precious");
  const std::string backup = TaskImagePeer::BackupPath(*image);
  EXPECT_TRUE(S_ISREG(Mode(backup)));
  EXPECT_EQ(Mode(backup) & 07777, 0600u);
  EXPECT_EQ(ReadFile(backup), original);
  EXPECT_EQ(Mode(temp_ / "cache/thumbnail/" + CacheName(image->Path)) & 07777, 0600u);
  for (const char* folder : {"cache/backup", "cache/thumbnail"}) EXPECT_EQ(Mode(temp_ / folder) & 07777, 0700u);
}

TEST_F(CacheSafety, RefusesFoldersThatOthersCouldWriteOrThatAreLinks) {
  InstallToolsWriting(20);
  const std::string outside = temp_ / "outside";
  std::filesystem::create_directories(outside);
  struct Case {
    std::string Name;
    std::function<void(const std::string& cache)> SetUp;
    std::string Refusal;  // empty: accepted
  } cases[] = {
      {"open to everyone",
       [](const std::string& cache) {
         std::filesystem::create_directories(cache);
         ::chmod(cache.c_str(), 0777);
       },
       "can be written by other users"},
      {"shared with the sticky bit",
       [](const std::string& cache) {
         std::filesystem::create_directories(cache);
         ::chmod(cache.c_str(), 01777);
       },
       ""},
      {"backup is a link",
       [&](const std::string& cache) {
         std::filesystem::create_directories(cache);
         std::filesystem::create_directory_symlink(outside, cache + "/backup");
       },
       "is a link"},
      {"an old backup folder open to all",
       [](const std::string& cache) {
         std::filesystem::create_directories(cache + "/backup");
         ::chmod((cache + "/backup").c_str(), 0755);
       },
       ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string cacheDir = temp_ / ("cache" + std::to_string(++n));
    c.SetUp(cacheDir);
    const auto workspace = std::make_shared<const Workspace>(cacheDir, img::Tools{temp_ / "bin"});
    const ImagePtr image = PNGImage("a" + std::to_string(n) + ".png", workspace);
    testing::internal::CaptureStdout();
    const base::Error err = workspace->Cache.Prepare();
    const base::Error compressErr = image->Compress();
    testing::internal::GetCapturedStdout();
    if (c.Refusal.empty()) {
      EXPECT_TRUE(err.Ok()) << err.Message();
      EXPECT_TRUE(compressErr.Ok()) << compressErr.Message();
      EXPECT_EQ(Mode(cacheDir + "/backup") & 07777, 0700u);
    } else {
      EXPECT_THAT(err.Message(), HasSubstr(c.Refusal));
      EXPECT_EQ(compressErr.Message(), err.Message());
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(outside));
}

// Root may write anywhere, so the check runs in a child process that gives root up first.
TEST_F(CacheSafety, RefusesACacheFolderOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a folder of another user, which only root can make";
  std::filesystem::create_directories(temp_ / "theirs");
  ::chmod(temp_.Path().c_str(), 0755);
  ::chmod((temp_ / "theirs").c_str(), 0755);
  const CacheFolder theirs(temp_ / "theirs");
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        const base::Error err = theirs.Prepare();
        ::_exit(err.Message().find("belongs to another user") != std::string::npos ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(std::filesystem::is_empty(temp_ / "theirs"));
}

}  // namespace
}  // namespace task
