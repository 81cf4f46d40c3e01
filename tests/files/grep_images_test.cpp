#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "support/test_support.h"
#include "files/image_walk.h"

namespace {

using ::testing::ElementsAreArray;
using testing_support::TempDir;
using testing_support::WriteFile;

std::vector<std::string> Keys(const std::map<std::string, platform::FileInfo>& found) {
  std::vector<std::string> keys;
  for (const auto& [key, info] : found) keys.push_back(key);
  return keys;
}

// A small tree with every kind of entry the walk must tell apart.
class GrepImagesTree : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.JPEG", "b.webp", "c.bmp", "d.tif", "photo.final.PNG", "noext", "e.jpg",
                             "photos.png/inside.gif", "photos.png/deeper/f.jpeg", "sub/g.Gif"}) {
      WriteFile(tmp_ / name, "x");
    }
    std::filesystem::create_symlink(tmp_ / "photos.png", tmp_ / "link.png");
    std::filesystem::create_symlink(tmp_ / "sub", tmp_ / "linkdir");
  }
  TempDir tmp_;
};

// A link met in a walk is neither followed nor recorded: its file is one image under its own path, and
// replacing it in place would replace the link.
TEST_F(GrepImagesTree, RecordsRegularImagesByLowerCasedExtensionIgnoringLinks) {
  const auto found = files::GrepImages({tmp_.Path(), tmp_ / "link.png"});

  EXPECT_THAT(Keys(found), ElementsAreArray({tmp_ / "a.JPEG", tmp_ / "e.jpg", tmp_ / "photo.final.PNG",
                                             tmp_ / "photos.png/deeper/f.jpeg", tmp_ / "photos.png/inside.gif",
                                             tmp_ / "sub/g.Gif"}));
  EXPECT_EQ(found.at(tmp_ / "e.jpg").Size, 1);
  EXPECT_TRUE(S_ISREG(found.at(tmp_ / "e.jpg").Mode));
}

TEST_F(GrepImagesTree, KeysKeepTheRootAsGivenAndJoinBelowIt) {
  const std::string single = tmp_.Path() + "//a.JPEG";
  const auto found = files::GrepImages({single, tmp_.Path() + "/./sub/", tmp_ / "b.webp"});

  EXPECT_THAT(Keys(found), ElementsAreArray({single, tmp_ / "sub/g.Gif"}));
  EXPECT_EQ(found.at(single).Name, "a.JPEG");
}

TEST_F(GrepImagesTree, MissingRootsAndRepeatsAddNothing) {
  const auto once = files::GrepImages({tmp_.Path()});
  const auto found = files::GrepImages({tmp_ / "missing", tmp_.Path(), tmp_ / "nope.png", tmp_.Path()});

  EXPECT_EQ(Keys(found), Keys(once));
}

// An unlistable folder ends its root's walk: what sorts after it is not visited. Root may list any
// folder, so the walk runs in a child process that gives up root first.
TEST(GrepImages, UnlistableFolderEndsTheWalkOfItsRoot) {
  TempDir tmp;
  for (const char* name : {"a/1.png", "b/locked/x.png", "c/2.png"}) WriteFile(tmp / name, "x");
  TempDir other;
  WriteFile(other / "3.png", "x");
  std::filesystem::permissions(tmp.Path(), std::filesystem::perms(0755));
  std::filesystem::permissions(other.Path(), std::filesystem::perms(0755));
  std::filesystem::permissions(tmp / "b/locked", std::filesystem::perms::none);
  std::vector<std::string> expected = {tmp / "a/1.png", other / "3.png"};
  std::sort(expected.begin(), expected.end());

  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        ::_exit(Keys(files::GrepImages({tmp.Path(), other.Path()})) == expected ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
