/*
 * Lists one folder of a small tree and checks which names come back as folders, how many files
 * count as images, and which error a bad path gives. The result is a pair of listing and error,
 * and the error is looked at first.
 */
#include "files/folder_listing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(ListFolder, NamesSubfoldersInOrderAndCountsTheImagesTheWalkWouldTake) {
  TempDir tmp;
  for (const char* name :
       {"b.PNG", "a.jpeg", "c.gif", "notes.txt", "d.webp", "zeta/x.png", "Alpha/y.png", "photos.png/inside.gif"}) {
    WriteFile(tmp / name, "x");
  }
  std::filesystem::create_symlink(tmp / "zeta", tmp / "link");
  auto [listing, err] = files::ListFolder(tmp.Path());
  ASSERT_FALSE(err) << err.Message();
  // A folder named like an image is a folder; a link to a folder is not followed.
  EXPECT_THAT(listing.Folders, ElementsAre("Alpha", "photos.png", "zeta"));
  // These are b.PNG, a.jpeg and c.gif. The extension's case does not matter, webp does not count,
  // and images inside subfolders are left out.
  EXPECT_EQ(listing.Images, 3);
}

TEST(ListFolder, RefusesWhatIsNoReadableFolder) {
  TempDir tmp;
  WriteFile(tmp / "a.png", "x");
  EXPECT_THAT(files::ListFolder(tmp / "a.png").second.Message(), HasSubstr("a.png is not a folder"));
  EXPECT_THAT(files::ListFolder(tmp / "missing").second.Message(),
              HasSubstr("lstat " + tmp / "missing" + ": No such file or directory"));
}

}  // namespace
