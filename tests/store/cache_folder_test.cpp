// The cache holds copies of the user's photos: no other user may read or plant anything in it.
#include "store/cache_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "store/errors.h"
#include "store/undo_store.h"
#include "support/test_support.h"

namespace store {
namespace {

using testing::HasSubstr;
using testing_support::WriteFile;

mode_t Mode(const std::string& path) {
  // lstat reports on the path itself, so a link there would show its own mode and not its
  // target's.
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode;
}

TEST(CacheFolder, RefusesFoldersThatOthersCouldWriteOrThatAreLinks) {
  testing_support::TempDir temp;
  const std::string outside = temp / "outside";
  std::filesystem::create_directories(outside);
  struct Case {
    std::string Name;
    std::function<void(const std::string& cache)> SetUp;
    std::string Refusal;  // empty: accepted
  } cases[] = {
      {"open to everyone",
       [](const std::string& cache) {
         // The mode is set by a separate chmod, as the umask could strip bits from one given at
         // creation.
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
         // 0755 lets others read but not write, so the folder is accepted and then tightened to
         // 0700, which the mode check below confirms.
         std::filesystem::create_directories(cache + "/backup");
         ::chmod((cache + "/backup").c_str(), 0755);
       },
       ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets its own folder and image (cache1 and a1.png, then cache2 and a2.png), so no
    // state carries over.
    const std::string cacheDir = temp / ("cache" + std::to_string(++n));
    c.SetUp(cacheDir);
    const std::string image = temp / ("a" + std::to_string(n) + ".png");
    WriteFile(image, "\x89PNG an image");
    std::string told;
    UndoStore undo(cacheDir, [&told](Severity, const std::string& message) { told += message; });
    // Open succeeds even for a refused folder; the refusal shows in the notice, in
    // BeginReplacement's error and in Prepare's message, and all three are checked.
    ASSERT_TRUE(undo.Open().Ok());
    auto [replacement, err] = undo.BeginReplacement({image, image, true, false, false});
    if (c.Refusal.empty()) {
      EXPECT_TRUE(err.Ok()) << err.Message();
      EXPECT_EQ(told, "");
      // The mask drops the file type but keeps the setuid, setgid and sticky bits, so the mode
      // must be exactly 0700.
      EXPECT_EQ(Mode(cacheDir + "/backup") & 07777, 0700u);
    } else {
      EXPECT_THAT(told, HasSubstr(c.Refusal));
      EXPECT_TRUE(err.Is(ErrorNoJournal));
      EXPECT_THAT(undo.Cache().Prepare().Message(), HasSubstr(c.Refusal));
    }
  }
  // Nothing may have been written through the backup link, which points here.
  EXPECT_TRUE(std::filesystem::is_empty(outside));
}

// Root may write anywhere, so the check runs in a child process that gives root up first.
TEST(CacheFolder, RefusesACacheFolderOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a folder of another user, which only root can make";
  testing_support::TempDir temp;
  // Made as root, so root owns it; 0755 on both folders lets the child still reach the path after
  // it changes user.
  std::filesystem::create_directories(temp / "theirs");
  ::chmod(temp.Path().c_str(), 0755);
  ::chmod((temp / "theirs").c_str(), 0755);
  const CacheFolder theirs(temp / "theirs");
  // The child drops its group first, since it could no longer do so once it has given up root. It
  // exits with 3 if dropping fails, 1 if the refusal is missing or different, and 0 if it is as
  // expected.
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        const base::Error err = theirs.Prepare();
        ::_exit(err.Message().find("belongs to another user") != std::string::npos ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(std::filesystem::is_empty(temp / "theirs"));
}

}  // namespace
}  // namespace store
