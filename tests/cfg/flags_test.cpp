/*
 * Checks cfg::FlagSet by registering flags, parsing an argument list and comparing the outcome,
 * the problem text and the values. Registration returns a pointer to the flag's value, which holds
 * the default until Parse writes to it, so flags must be registered before Parse and read after
 * it. The parsing tests are tables of cases, and each case gets a FlagSet of its own, so nothing
 * carries over from one to the next. The usage text is compared whole, spaces and line breaks
 * included.
 */
#include "cfg/flags.h"

#include <gtest/gtest.h>

namespace {

using Outcome = cfg::FlagSet::Outcome;

// One dash or two mean the same, and a value follows "=" or comes as the next argument, even when
// that looks like a flag: {"-dir", "-port"} sets dir to "-port". Only the first "=" splits, so
// "-dir=a=b" gives "a=b". A repeated flag keeps its last value.
TEST(FlagSet, ParsesTheOptionSyntax) {
  struct Case {
    std::vector<std::string> Args;
    // Help is reported for -h and -help although the test defines neither, and a value as in
    // "-help=x" does not matter.
    cfg::FlagSet::Outcome Outcome;
    // The prefix picks the base: "010" is octal 8, "0x1F90" is 8080, and "08080" fails because 8
    // is no octal digit. Both ends of int32_t are accepted and 2147483648, one more, fails. 70000
    // passes, as the flag knows no port range.
    int32_t Port;
    std::string Dir;
    // The first argument that is no flag ends the parsing and is kept with all that follow: after
    // "stop", "-port=2" is left unread and port stays 1. "--" ends it too but is dropped, while a
    // lone "-" is kept.
    std::vector<std::string> Rest;
    std::string Problem;
  } cases[] = {
      {{}, Outcome::Ok, 8080, "", {}, ""},
      {{"-port", "9"}, Outcome::Ok, 9, "", {}, ""},
      {{"--port=9", "-dir=/a"}, Outcome::Ok, 9, "/a", {}, ""},
      {{"-dir", "-port"}, Outcome::Ok, 8080, "-port", {}, ""},
      {{"-dir="}, Outcome::Ok, 8080, "", {}, ""},
      {{"-dir=a=b"}, Outcome::Ok, 8080, "a=b", {}, ""},
      {{"-port", "010"}, Outcome::Ok, 8, "", {}, ""},
      {{"-port", "0x1F90"}, Outcome::Ok, 8080, "", {}, ""},
      {{"-port", "0X1f90"}, Outcome::Ok, 8080, "", {}, ""},
      {{"-port", "-0x10"}, Outcome::Ok, -16, "", {}, ""},
      {{"-port", "+7"}, Outcome::Ok, 7, "", {}, ""},
      {{"-port", "0"}, Outcome::Ok, 0, "", {}, ""},
      {{"-port", "70000"}, Outcome::Ok, 70000, "", {}, ""},
      {{"-port", "2147483647"}, Outcome::Ok, 2147483647, "", {}, ""},
      {{"-port", "-2147483648"}, Outcome::Ok, -2147483647 - 1, "", {}, ""},
      {{"-port=1", "stop", "-port=2"}, Outcome::Ok, 1, "", {"stop", "-port=2"}, ""},
      {{"--", "-port=2"}, Outcome::Ok, 8080, "", {"-port=2"}, ""},
      {{"-", "-port=2"}, Outcome::Ok, 8080, "", {"-", "-port=2"}, ""},
      {{"-port", "2", "-port", "3"}, Outcome::Ok, 3, "", {}, ""},
      {{"-h"}, Outcome::Help, 8080, "", {}, ""},
      {{"--help"}, Outcome::Help, 8080, "", {}, ""},
      {{"-help=x"}, Outcome::Help, 8080, "", {}, ""},
      {{"-port", "08080"}, Outcome::Failed, 0, "", {}, "invalid value \"08080\" for flag -port: parse error"},
      {{"-port", "2147483648"}, Outcome::Failed, 0, "", {}, "invalid value \"2147483648\" for flag -port: parse error"},
      {{"-port", "0x"}, Outcome::Failed, 0, "", {}, "invalid value \"0x\" for flag -port: parse error"},
      {{"-port="}, Outcome::Failed, 0, "", {}, "invalid value \"\" for flag -port: parse error"},
      {{"-port", "1e3"}, Outcome::Failed, 0, "", {}, "invalid value \"1e3\" for flag -port: parse error"},
      {{"-port", " 1"}, Outcome::Failed, 0, "", {}, "invalid value \" 1\" for flag -port: parse error"},
      {{"-port"}, Outcome::Failed, 0, "", {}, "flag needs an argument: -port"},
      {{"-nope"}, Outcome::Failed, 0, "", {}, "flag provided but not defined: -nope"},
      {{"---port=1"}, Outcome::Failed, 0, "", {}, "bad flag syntax: ---port=1"},
      {{"-=1"}, Outcome::Failed, 0, "", {}, "bad flag syntax: -=1"},
  };
  for (const auto& c : cases) {
    std::string what;
    for (const auto& a : c.Args) what += a + " ";
    cfg::FlagSet flags("zorv");
    int32_t* port = flags.Int("port", 8080, "server port");
    std::string* dir = flags.String("dir", "", "a folder");
    EXPECT_EQ(flags.Parse(c.Args), c.Outcome) << what;
    EXPECT_EQ(flags.Problem(), c.Problem) << what;
    // After Help or Failed the values are not compared, so the 0 in the port column of the failing
    // cases expects nothing.
    if (c.Outcome != Outcome::Ok) continue;
    EXPECT_EQ(*port, c.Port) << what;
    EXPECT_EQ(*dir, c.Dir) << what;
    EXPECT_EQ(flags.Rest(), c.Rest) << what;
  }
}

// A Boolean takes a value only after "=": {"-open", "false"} sets it to true and leaves "false" in
// the rest. "T" and "0" are accepted spellings, "yes" and an empty value are not.
TEST(FlagSet, BooleanFlagsTakeNoSeparateValue) {
  struct Case {
    std::vector<std::string> Args;
    cfg::FlagSet::Outcome Outcome;
    bool Open;
    std::vector<std::string> Rest;
    std::string Problem;
  } cases[] = {
      {{}, Outcome::Ok, false, {}, ""},
      {{"-open"}, Outcome::Ok, true, {}, ""},
      {{"--open=true"}, Outcome::Ok, true, {}, ""},
      {{"-open=T"}, Outcome::Ok, true, {}, ""},
      {{"-open", "-open=0"}, Outcome::Ok, false, {}, ""},
      {{"-open", "false"}, Outcome::Ok, true, {"false"}, ""},
      {{"-open=yes"}, Outcome::Failed, false, {}, "invalid value \"yes\" for flag -open: parse error"},
      {{"-open="}, Outcome::Failed, false, {}, "invalid value \"\" for flag -open: parse error"},
  };
  for (const auto& c : cases) {
    std::string what;
    for (const auto& a : c.Args) what += a + " ";
    cfg::FlagSet flags("zorv");
    bool* open = flags.Bool("open", false, "open the page");
    EXPECT_EQ(flags.Parse(c.Args), c.Outcome) << what;
    EXPECT_EQ(flags.Problem(), c.Problem) << what;
    if (c.Outcome != Outcome::Ok) continue;
    EXPECT_EQ(*open, c.Open) << what;
    EXPECT_EQ(flags.Rest(), c.Rest) << what;
  }
}

// Flags are registered out of order to show the sorting by name. Defaults of 0, "", false and a
// zero duration are not printed, a string default is quoted, and thirty minutes read "30m0s".
TEST(FlagSet, UsageListsOptionsByName) {
  cfg::FlagSet flags("/usr/bin/zorv");
  flags.Int("port", 8080, "server port");
  flags.String("cacheDir", "", "dir for image backup and thumbnails");
  flags.String("binDir", "", "dir for image processing executables");
  flags.Int("zero", 0, "no default shown");
  flags.String("named", "x", "quoted default");
  flags.Duration("toolTimeout", std::chrono::minutes(30), "limit");
  flags.Duration("wait", std::chrono::nanoseconds(0), "no default shown");
  flags.Bool("open", false, "open the page");
  flags.Bool("on", true, "set unless cleared");
  EXPECT_EQ(flags.Usage(),
            "Usage of /usr/bin/zorv:\n"
            "  -binDir string\n    \tdir for image processing executables\n"
            "  -cacheDir string\n    \tdir for image backup and thumbnails\n"
            "  -named string\n    \tquoted default (default \"x\")\n"
            "  -on\n    \tset unless cleared (default true)\n"
            "  -open\n    \topen the page\n"
            "  -port int\n    \tserver port (default 8080)\n"
            "  -toolTimeout duration\n    \tlimit (default 30m0s)\n"
            "  -wait duration\n    \tno default shown\n"
            "  -zero int\n    \tno default shown\n");
}

// A duration needs a unit unless it is 0, so "5" fails and "0" passes. "-1s" is refused with the
// same parse error as a malformed value.
TEST(FlagSet, ReadsDurations) {
  struct Case {
    std::vector<std::string> Args;
    cfg::FlagSet::Outcome Outcome;
    std::chrono::nanoseconds Value;
    std::string Problem;
  } cases[] = {
      {{}, Outcome::Ok, std::chrono::minutes(30), ""},
      {{"-limit", "90s"}, Outcome::Ok, std::chrono::seconds(90), ""},
      {{"-limit=0"}, Outcome::Ok, std::chrono::seconds(0), ""},
      {{"-limit", "5"}, Outcome::Failed, {}, "invalid value \"5\" for flag -limit: parse error"},
      {{"-limit=-1s"}, Outcome::Failed, {}, "invalid value \"-1s\" for flag -limit: parse error"},
  };
  for (const auto& c : cases) {
    cfg::FlagSet flags("zorv");
    std::chrono::nanoseconds* limit = flags.Duration("limit", std::chrono::minutes(30), "a limit");
    EXPECT_EQ(flags.Parse(c.Args), c.Outcome);
    EXPECT_EQ(flags.Problem(), c.Problem);
    if (c.Outcome == Outcome::Ok) {
      EXPECT_EQ(*limit, c.Value);
    }
  }
}

}  // namespace
