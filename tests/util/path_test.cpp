/*
 * Checks the path functions through tables of inputs and expected results. Each call outside the
 * two slash-only tests names its flavour, so the Posix and the Windows rules are both covered in
 * one run, whatever the platform. The cases centre on what is easily broken: empty paths, roots,
 * drives, network shares, and ".." that climbs too far.
 */
#include <gtest/gtest.h>

#include "util/path.h"

namespace util::path {
namespace {

constexpr Flavour P = Flavour::Posix;
constexpr Flavour W = Flavour::Windows;

// One row of a table; the input also serves as the failure message.
struct Case {
  Flavour flavour;
  std::string in;
  std::string want;
};

// A backslash is an ordinary character here, so "a\b" is one element and a single ".." removes it
// whole. At the root a surplus ".." vanishes, while a relative path keeps it.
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

// Parts that are all empty give an empty result, not the "." that SlashClean makes of an empty
// path.
TEST(Path, SlashJoinSkipsEmptyPartsAndCleans) {
  EXPECT_EQ(SlashJoin({"/tmp", "backup"}), "/tmp/backup");
  EXPECT_EQ(SlashJoin({"/out/", "a.jpg"}), "/out/a.jpg");
  EXPECT_EQ(SlashJoin({"", "b"}), "b");
  EXPECT_EQ(SlashJoin({"a", ""}), "a");
  EXPECT_EQ(SlashJoin({"", ""}), "");
  EXPECT_EQ(SlashJoin({"C:\\out", "a.png"}), "C:\\out/a.png");
  EXPECT_EQ(SlashJoin({"a/b", "../c"}), "a/c");
}

// In "c:abc\..\..\.\.\..\def" the first ".." cancels abc and the other two stay, since a drive
// without a separator is relative. With one, as in "c:\..\abc", the climb stops at the root.
TEST(Path, CleanFollowsThePlatform) {
  const Case cases[] = {
      {P, "", "."},
      {P, "../../abc", "../../abc"},
      {P, "/abc/def/../../..", "/"},
      {P, "abc/def/../../../ghi/jkl/../../../mno", "../../mno"},
      {P, "a\\b\\..", "a\\b\\.."},
      {W, "c:", "c:."},
      {W, "c:\\", "c:\\"},
      {W, "c:/a/b/", "c:\\a\\b"},
      {W, "c:\\abc\\def\\..\\..", "c:\\"},
      {W, "c:\\..\\abc", "c:\\abc"},
      {W, "c:abc\\..\\..\\.\\.\\..\\def", "c:..\\..\\def"},
      {W, "/", "\\"},
      {W, "a/b\\\\c", "a\\b\\c"},
      {W, "//host/share/foo/../baz", "\\\\host\\share\\baz"},
      {W, "\\\\host\\share", "\\\\host\\share"},
      {W, "\\\\i\\..\\c$", "\\c$"},
      // A file of the current folder whose name holds a colon must not become a drive.
      {W, ".\\\\a:", ".\\a:"},
      {W, "a\\..\\b:c\\d", ".\\b:c\\d"},
      {W, ".\\a:", ".\\a:"},
      {P, "./a:", "a:"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Clean(c.in, c.flavour), c.want) << c.in;
    // Cleaning a cleaned path must change nothing, which also shows that a protective ".\"
    // survives a second pass.
    EXPECT_EQ(Clean(Clean(c.in, c.flavour), c.flavour), c.want) << c.in;
  }
}

// Trailing separators and the drive do not count as part of the name; a bare root gives its
// separator and an empty path ".".
TEST(Path, BaseIsTheLastElement) {
  const Case cases[] = {
      {P, "", "."},
      {P, "/", "/"},
      {P, "/a/b.png/", "b.png"},
      {P, "a/b\\c.png", "b\\c.png"},
      {W, "c:\\a\\b.png", "b.png"},
      {W, "c:a.png", "a.png"},
      {W, "a/b\\c.png", "c.png"},
      {W, "c:\\", "\\"},
      {W, "\\\\host\\share\\a", "a"},
      {W, "c:\\x\\\\", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(Base(c.in, c.flavour), c.want) << c.in;
}

// A trailing separator leaves an empty last element, so "x/" gives "x". Directly below a share the
// result keeps its backslash, the share's root, while the bare share comes back unchanged.
TEST(Path, DirIsEverythingButTheLastElement) {
  const Case cases[] = {
      {P, "", "."},
      {P, "abc", "."},
      {P, "/foo", "/"},
      {P, "x/", "x"},
      {P, "a/b/c.x", "a/b"},
      {P, "////", "/"},
      {W, "c:\\", "c:\\"},
      {W, "c:a\\b", "c:a"},
      {W, "c:/a/b.png", "c:\\a"},
      {W, "\\\\host\\share", "\\\\host\\share"},
      {W, "\\\\host\\share\\a", "\\\\host\\share\\"},
      {W, "\\\\host\\share\\a\\b", "\\\\host\\share\\a"},
  };
  for (const Case& c : cases) EXPECT_EQ(Dir(c.in, c.flavour), c.want) << c.in;
}

// "C:" and "a" join without a separator, because "C:\a" would mean the drive's root instead of its
// current folder.
TEST(Path, JoinUsesThePlatformSeparator) {
  EXPECT_EQ(Join({"a", "b"}, P), "a/b");
  EXPECT_EQ(Join({"/", "a"}, P), "/a");
  EXPECT_EQ(Join({"", ""}, P), "");
  EXPECT_EQ(Join({"C:\\tools", "advpng.exe"}, W), "C:\\tools\\advpng.exe");
  EXPECT_EQ(Join({"C:\\Windows\\", "System32"}, W), "C:\\Windows\\System32");
  EXPECT_EQ(Join({"C:", "a"}, W), "C:a");
  EXPECT_EQ(Join({"a/", "./b"}, W), "a\\b");
}

// On Windows a path needs both a drive and a separator, or a share: "C:a" and "\a" each lack one
// half. The expected answer is the bool, so the third field of Case stays empty.
TEST(Path, IsAbs) {
  const std::pair<Case, bool> cases[] = {
      {{P, "/a", ""}, true},   {{P, "a", ""}, false},   {{P, "", ""}, false},    {{W, "C:\\a", ""}, true},
      {{W, "C:/a", ""}, true}, {{W, "C:a", ""}, false}, {{W, "\\a", ""}, false}, {{W, "\\\\host\\share", ""}, true},
      {{W, "a", ""}, false},
  };
  for (const auto& [c, want] : cases) EXPECT_EQ(IsAbs(c.in, c.flavour), want) << c.in;
}

// Upper and lower case differ under Posix, and so do "/a" and "\a", as the backslash belongs to
// the name there; under Windows both separators are equal.
TEST(Path, SamePlaceComparesCleanedPaths) {
  EXPECT_TRUE(SamePlace("/in/", "/in", P));
  EXPECT_TRUE(SamePlace("/in/./x/..", "/in", P));
  EXPECT_FALSE(SamePlace("/in", "/In", P));
  EXPECT_FALSE(SamePlace("/a", "\\a", P));
  EXPECT_TRUE(SamePlace("/a", "\\a", W));
  EXPECT_TRUE(SamePlace("C:/in/", "C:\\in", W));
  EXPECT_TRUE(SamePlace("C:\\in/a.png", "C:\\in\\a.png", W));
  EXPECT_FALSE(SamePlace("C:\\in", "D:\\in", W));
}

}  // namespace
}  // namespace util::path
