/*
 * Checks the path functions on text alone, without touching the disk. The flavour is passed as an
 * argument, so the Windows rules are tested on any system and the Posix rules likewise; SlashClean
 * and SlashJoin take none and treat a backslash as an ordinary character.
 */
#include <gtest/gtest.h>

#include "base/path.h"

namespace base {
namespace {

constexpr PathFlavour kP = PathFlavour::Posix;
constexpr PathFlavour kW = PathFlavour::Windows;

// Want stays empty in the tables whose expected result is a bool, paired with the case instead.
struct Case {
  PathFlavour Flavour;
  std::string In;
  std::string Want;
};

// In "a\b/../c" the ".." removes "a\b" as one element, which leaves "c".
TEST(Path, SlashCleanUsesOnlyTheSlash) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "."},
      {"abc", "abc"},
      {"abc/", "abc"},
      {"//abc//def//", "/abc/def"},
      {"abc/./def", "abc/def"},
      {"abc/def/..", "abc"},
      {"abc/def/../..", "."},
      {"abc/../../x", "../x"},
      {"/../abc", "/abc"},
      {"/", "/"},
      {"a\\b/../c", "c"},
      {"C:\\out/./a.png", "C:\\out/a.png"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(SlashClean(in), want) << in;
}

// Joining only empty parts gives an empty path, although SlashClean turns an empty one into ".".
TEST(Path, SlashJoinSkipsEmptyPartsAndCleans) {
  EXPECT_EQ(SlashJoin({"/tmp", "backup"}), "/tmp/backup");
  EXPECT_EQ(SlashJoin({"/out/", "a.jpg"}), "/out/a.jpg");
  EXPECT_EQ(SlashJoin({"", "b"}), "b");
  EXPECT_EQ(SlashJoin({"a", ""}), "a");
  EXPECT_EQ(SlashJoin({"", ""}), "");
  EXPECT_EQ(SlashJoin({"C:\\out", "a.png"}), "C:\\out/a.png");
  EXPECT_EQ(SlashJoin({"a/b", "../c"}), "a/c");
}

// A ".." at a root is dropped, but one in a relative path is kept, also after a drive without a
// backslash: in "c:abc\..\..\.\.\..\def" the first ".." cancels "abc" and the other two remain.
TEST(Path, CleanFollowsThePlatform) {
  const Case cases[] = {
      {kP, "", "."},
      {kP, "../../abc", "../../abc"},
      {kP, "/abc/def/../../..", "/"},
      {kP, "abc/def/../../../ghi/jkl/../../../mno", "../../mno"},
      {kP, "a\\b\\..", "a\\b\\.."},
      {kW, "c:", "c:."},
      {kW, "c:\\", "c:\\"},
      {kW, "c:/a/b/", "c:\\a\\b"},
      {kW, "c:\\abc\\def\\..\\..", "c:\\"},
      {kW, "c:\\..\\abc", "c:\\abc"},
      {kW, "c:abc\\..\\..\\.\\.\\..\\def", "c:..\\..\\def"},
      {kW, "/", "\\"},
      {kW, "a/b\\\\c", "a\\b\\c"},
      {kW, "//host/share/foo/../baz", "\\\\host\\share\\baz"},
      {kW, "\\\\host\\share", "\\\\host\\share"},
      {kW, "\\\\i\\..\\c$", "\\c$"},
      // A file of the current folder whose name holds a colon must not become a drive.
      {kW, ".\\\\a:", ".\\a:"},
      {kW, "a\\..\\b:c\\d", ".\\b:c\\d"},
      {kW, ".\\a:", ".\\a:"},
      {kP, "./a:", "a:"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CleanPath(c.In, c.Flavour), c.Want) << c.In;
    // Cleaning twice must change nothing. Without the leading ".\", "a\..\b:c\d" would become
    // "b:c\d", and a second pass would take "b:" for a drive.
    EXPECT_EQ(CleanPath(CleanPath(c.In, c.Flavour), c.Flavour), c.Want) << c.In;
  }
}

// Trailing separators and the drive do not count as part of the name; a bare root gives its
// separator, and an empty path ".".
TEST(Path, BaseIsTheLastElement) {
  const Case cases[] = {
      {kP, "", "."},
      {kP, "/", "/"},
      {kP, "/a/b.png/", "b.png"},
      {kP, "a/b\\c.png", "b\\c.png"},
      {kW, "c:\\a\\b.png", "b.png"},
      {kW, "c:a.png", "a.png"},
      {kW, "a/b\\c.png", "c.png"},
      {kW, "c:\\", "\\"},
      {kW, "\\\\host\\share\\a", "a"},
      {kW, "c:\\x\\\\", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(BaseName(c.In, c.Flavour), c.Want) << c.In;
}

// Unlike BaseName, a trailing slash counts here: the last element of "x/" is empty, so its folder
// is "x". The root of a share gets a closing backslash when it is the folder of something, but not
// when it is the whole input.
TEST(Path, DirIsEverythingButTheLastElement) {
  const Case cases[] = {
      {kP, "", "."},
      {kP, "abc", "."},
      {kP, "/foo", "/"},
      {kP, "x/", "x"},
      {kP, "a/b/c.x", "a/b"},
      {kP, "////", "/"},
      {kW, "c:\\", "c:\\"},
      {kW, "c:a\\b", "c:a"},
      {kW, "c:/a/b.png", "c:\\a"},
      {kW, "\\\\host\\share", "\\\\host\\share"},
      {kW, "\\\\host\\share\\a", "\\\\host\\share\\"},
      {kW, "\\\\host\\share\\a\\b", "\\\\host\\share\\a"},
  };
  for (const Case& c : cases) EXPECT_EQ(DirName(c.In, c.Flavour), c.Want) << c.In;
}

// "C:" and "a" join without a separator, because "C:\a" would name a place at the root of the
// drive, not one relative to its current folder.
TEST(Path, JoinUsesThePlatformSeparator) {
  EXPECT_EQ(JoinPath({"a", "b"}, kP), "a/b");
  EXPECT_EQ(JoinPath({"/", "a"}, kP), "/a");
  EXPECT_EQ(JoinPath({"", ""}, kP), "");
  EXPECT_EQ(JoinPath({"C:\\tools", "advpng.exe"}, kW), "C:\\tools\\advpng.exe");
  EXPECT_EQ(JoinPath({"C:\\Windows\\", "System32"}, kW), "C:\\Windows\\System32");
  EXPECT_EQ(JoinPath({"C:", "a"}, kW), "C:a");
  EXPECT_EQ(JoinPath({"a/", "./b"}, kW), "a\\b");
}

// On Windows "C:a" still depends on the current folder of the drive and "\a" on the current drive,
// so neither is absolute.
TEST(Path, IsAbs) {
  const std::pair<Case, bool> cases[] = {
      {{kP, "/a", ""}, true},   {{kP, "a", ""}, false},   {{kP, "", ""}, false},    {{kW, "C:\\a", ""}, true},
      {{kW, "C:/a", ""}, true}, {{kW, "C:a", ""}, false}, {{kW, "\\a", ""}, false}, {{kW, "\\\\host\\share", ""}, true},
      {{kW, "a", ""}, false},
  };
  for (const auto& [c, want] : cases) EXPECT_EQ(IsAbsolutePath(c.In, c.Flavour), want) << c.In;
}

// Separators count as equal only where the flavour takes both, and on Posix letter case matters.
TEST(Path, SamePlaceComparesCleanedPaths) {
  EXPECT_TRUE(SamePlace("/in/", "/in", kP));
  EXPECT_TRUE(SamePlace("/in/./x/..", "/in", kP));
  EXPECT_FALSE(SamePlace("/in", "/In", kP));
  EXPECT_FALSE(SamePlace("/a", "\\a", kP));
  EXPECT_TRUE(SamePlace("/a", "\\a", kW));
  EXPECT_TRUE(SamePlace("C:/in/", "C:\\in", kW));
  EXPECT_TRUE(SamePlace("C:\\in/a.png", "C:\\in\\a.png", kW));
  EXPECT_FALSE(SamePlace("C:\\in", "D:\\in", kW));
}

// The strings with a NUL give their length, since a plain literal would end at that byte. On
// Windows a colon is fine after the drive letter and nowhere else in these cases.
TEST(Path, ImpossiblePathsAreThoseNoSystemCallCanTake) {
  const std::pair<Case, bool> cases[] = {
      {{kP, std::string("/a\0b", 4), ""}, true},
      {{kP, "/a<b>|?*:\"", ""}, false},
      {{kW, std::string("C:\\a\0", 5), ""}, true},
      {{kW, "C:\\a\\b.png", ""}, false},
      {{kW, "\\\\host\\share\\a.png", ""}, false},
      {{kW, "C:\\a?.png", ""}, true},
      {{kW, "C:\\a:b", ""}, true},
      {{kW, "C:\\a\tb", ""}, true},
  };
  // Only the presence of a reason is checked, not its wording.
  for (const auto& [c, impossible] : cases) {
    EXPECT_EQ(!ImpossiblePathReason(c.In, c.Flavour).empty(), impossible) << c.In;
  }
}

}  // namespace
}  // namespace base
