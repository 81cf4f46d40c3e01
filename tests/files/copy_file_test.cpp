/*
 * Checks copying by comparing whole contents after the call, and checks failures by their exact
 * message. The returned error is true on failure, so ASSERT_FALSE means that the copy worked.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/test_support.h"
#include "files/image_walk.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(CopyFile, CreatesMissingFoldersAndLeavesSourceAlone) {
  TempDir tmp;
  WriteFile(tmp / "src.png", "image bytes");
  const std::string dst = tmp / "a/b/c/dst.png";

  ASSERT_FALSE(files::CopyFile(tmp / "src.png", dst));

  EXPECT_EQ(ReadFile(dst), "image bytes");
  EXPECT_EQ(ReadFile(tmp / "src.png"), "image bytes");
  struct stat st;
  ASSERT_EQ(::stat((tmp / "a/b").c_str(), &st), 0);
  // The mask can only be read by setting it, so it is put back at once. With a mask of 022 the new
  // folders must have mode 0755.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0777 & ~mask);
}

TEST(CopyFile, TruncatesALongerDestination) {
  TempDir tmp;
  WriteFile(tmp / "src", "short");
  // Without truncation, 995 of these bytes would remain after "short".
  WriteFile(tmp / "dst", std::string(1000, 'x'));

  ASSERT_FALSE(files::CopyFile(tmp / "src", tmp / "dst"));

  EXPECT_EQ(ReadFile(tmp / "dst"), "short");
}

TEST(CopyFile, CopiesMoreThanOneBufferExactly) {
  TempDir tmp;
  std::string content;
  // The pattern runs through all 256 byte values, zero among them, so a copy that treats content
  // as text would fail.
  for (int i = 0; i < 300'000; ++i) content += static_cast<char>(i * 7);
  WriteFile(tmp / "big", content);

  ASSERT_FALSE(files::CopyFile(tmp / "big", tmp / "copy"));

  EXPECT_EQ(ReadFile(tmp / "copy"), content);
}

TEST(CopyFile, MissingSourceFailsAndCreatesNothing) {
  TempDir tmp;
  const base::Error err = files::CopyFile(tmp / "missing", tmp / "new/dst");

  EXPECT_EQ(err.Message(), "open " + (tmp / "missing") + ": No such file or directory");
  // The source has to be opened before any folder is made, or a failed copy would leave "new"
  // behind.
  EXPECT_FALSE(std::filesystem::exists(tmp / "new"));
}

TEST(CopyFile, DestinationBelowAFileFails) {
  TempDir tmp;
  WriteFile(tmp / "src", "x");
  WriteFile(tmp / "file", "not a folder");

  const base::Error err = files::CopyFile(tmp / "src", tmp / "file/dst");

  EXPECT_EQ(err.Message(), "open " + (tmp / "file/dst") + ": Not a directory");
}

}  // namespace
