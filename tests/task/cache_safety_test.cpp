// No link found where a cache file goes is ever written through.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "img/thumbnail.h"
#include "store/cache_name.h"
#include "task/task_fixture.h"
#include "task/task_image.h"

namespace task {
namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

class CacheSafety : public task_testing::TaskTest {
 protected:
  // A real 8x8 PNG, so a thumbnail can be made of it, keeping its files in the workspace.
  ImagePtr PNGImage(const std::string& name, const WorkspacePtr& workspace) {
    const std::string bytes = PNGBytes(16, true);
    WriteFile(images_ + "/" + name, bytes);
    auto image = NewTaskImage(workspace, 1, images_ + "/" + name, static_cast<int64_t>(bytes.size()));
    TaskImagePeer::SetOption(*image, {});
    return image;
  }
  static mode_t Mode(const std::string& path) {
    // lstat describes a link itself, not its target, so a link left in place shows up here. A
    // failed call leaves the zeroed mode, which is no regular file and has no permissions.
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode;
  }
};

TEST_F(CacheSafety, ALinkPlantedUnderACacheNameIsReplacedNeverFollowed) {
  InstallToolsWritingPNG(16);
  const ImagePtr image = PNGImage("a.png", workspace_);
  const std::string original = ReadFile(image->Path);
  const std::string victim = temp_ / "victim";
  WriteFile(victim, "precious");
  ASSERT_TRUE(workspace_->Store.Cache().Prepare().Ok());
  for (const std::string& folder : {BackupFolder(), temp_ / "cache/thumbnail"}) {
    // Both folders name an image's file alike, so the backup and the thumbnail each find a link to
    // the victim in their place.
    std::filesystem::create_symlink(victim, folder + "/" + store::CacheName(image->Path));
  }

  ASSERT_TRUE(image->ThumbnailImagePath().second.Ok());
  ASSERT_TRUE(image->Compress().Err.Ok());
  // A write through either link would have changed this content.
  EXPECT_EQ(ReadFile(victim), "precious");
  const std::string backup = TaskImagePeer::BackupPath(*image);
  EXPECT_TRUE(S_ISREG(Mode(backup)));
  EXPECT_EQ(Mode(backup) & 07777, 0600u);
  EXPECT_EQ(ReadFile(backup), original);
  // The mode is read without following links, and a link on Linux has mode 0777, so 0600 also
  // shows that a real file took the link's place.
  EXPECT_EQ(Mode(temp_ / "cache/thumbnail/" + store::CacheName(image->Path)) & 07777, 0600u);
  for (const char* folder : {"cache/backup", "cache/thumbnail"}) EXPECT_EQ(Mode(temp_ / folder) & 07777, 0700u);
}

}  // namespace
}  // namespace task
