/*
 * Checks that an image's format is told from its leading bytes, once on strings in memory and once
 * on files. The file tests also capture stdout, where the log goes: a readable file of unknown
 * format gives an empty result silently, while one that cannot be opened gives the same result
 * with a warning.
 */
#include "img/format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/test_support.h"

namespace {

using ::testing::HasSubstr;
using testing_support::TempDir;
using testing_support::WriteFile;

struct DetectCase {
  std::string Content;
  std::string Format;
};

TEST(DetectBytesFormat, ByLeadingBytes) {
  // The near misses fix the limits: BM alone is too short although BMxx is accepted, and letter
  // case counts. The zero bytes need an explicit length, or the string would end at the first of
  // them.
  const DetectCase cases[] = {
      {"\x89PNG", "png"},
      {"\xFF\xD8zz", "jpg"},
      {"\xFF\xD8\x89PNG", "jpg"},
      {"GIF87a", "gif"},
      {"GIF89a", "gif"},
      {"BMxx", "bmp"},
      {"GIF7", ""},
      {"\x89PN", ""},
      {"\x89png", ""},
      {"RIFF", ""},
      {"BM", ""},
      {"", ""},
      {std::string("\0\0\0\0", 4), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(img::DetectBytesFormat(c.Content), c.Format) << c.Content;
}

TEST(DetectFileFormat, ReadsTheContentNotTheName) {
  TempDir tmp;
  const DetectCase cases[] = {
      {"GIF89a...", "gif"},  // named .png below: the content decides
      {"\xFF\xD8\xFF\xE0", "jpg"}, {"BM\x01\x02", "bmp"}, {"\x89PN", ""}, {"", ""},
  };
  for (const auto& c : cases) {
    WriteFile(tmp / "image.png", c.Content);
    // An unrecognized or empty file is an ordinary answer, so it must leave the log empty too.
    testing::internal::CaptureStdout();
    EXPECT_EQ(img::DetectFileFormat(tmp / "image.png"), c.Format);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
}

TEST(DetectFileFormat, MissingFileIsLoggedAtWarn) {
  TempDir tmp;
  testing::internal::CaptureStdout();
  EXPECT_EQ(img::DetectFileFormat(tmp / "missing.png"), "");
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_THAT(log, HasSubstr("WARN"));
  // The system's own text for a missing file ("No such file or directory" on Linux).
  const std::string missing = platform::File::Open(tmp / "missing.png").second.Message();
  EXPECT_THAT(missing, testing::StartsWith("open " + (tmp / "missing.png") + ": "));
  EXPECT_THAT(log, HasSubstr("!!!DetectFileFormat " + missing));
}

}  // namespace
