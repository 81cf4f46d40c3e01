/*
 * Checks durations in both directions, from nanoseconds to text and back, with tables of cases,
 * and then the texts that parsing must refuse.
 */
#include "base/duration.h"

#include <gtest/gtest.h>

namespace {

// The size picks the unit, and fractions lose their trailing zeros. From a minute up, the smaller
// units are written even when zero, as in "1m0s"; 3723 seconds are 3600 + 120 + 3, so "1h2m3s".
TEST(FormatDuration, WritesTheUnitOfItsSize) {
  using std::chrono::nanoseconds;
  struct Case {
    long long Ns;
    std::string Text;
  } cases[] = {
      {0, "0s"},
      {1, "1ns"},
      {999, "999ns"},
      {1000, "1\xC2\xB5s"},
      {1500, "1.5\xC2\xB5s"},
      {12345, "12.345\xC2\xB5s"},
      {1000000, "1ms"},
      {12003000, "12.003ms"},
      {1234567, "1.234567ms"},
      {1000000000, "1s"},
      {2500000000, "2.5s"},
      {1000000001, "1.000000001s"},
      {62500000000, "1m2.5s"},
      {60000000000, "1m0s"},
      {3600000000000, "1h0m0s"},
      {3723000000000, "1h2m3s"},
      {-1500, "-1.5\xC2\xB5s"},
  };
  for (const auto& c : cases) EXPECT_EQ(base::FormatDuration(nanoseconds(c.Ns)), c.Text) << c.Ns;
}

// Terms add up, and digits may be missing on one side of the point. A lone "0" needs no unit.
TEST(ParseDuration, ReadsTermsWithUnits) {
  using std::chrono::nanoseconds;
  struct Case {
    std::string Text;
    long long Ns;
  } cases[] = {
      {"0", 0},
      {"90s", 90000000000},
      {"10m", 600000000000},
      {"30m", 1800000000000},
      {"1h30m", 5400000000000},
      {"1.5m", 90000000000},
      {".5s", 500000000},
      {"2.s", 2000000000},
      {"300ms", 300000000},
      {"7us", 7000},
      {"7\xC2\xB5s", 7000},
      {"12ns", 12},
      {"-2s", -2000000000},
      {"+3h", 10800000000000},
  };
  for (const auto& c : cases) {
    auto [d, err] = base::ParseDuration(c.Text);
    EXPECT_FALSE(err) << c.Text << ": " << err.Message();
    EXPECT_EQ(d, nanoseconds(c.Ns)) << c.Text;
  }
}

// A sign may stand only in front, so "1h-5m" fails. "3000000h" is well formed but comes to about
// 1.08e19 ns, more than 64 signed bits hold.
TEST(ParseDuration, RefusesWhatIsNotADuration) {
  for (const char* text : {"", "5", "s", "5 minutes", "1d", "1h-5m", ".s", "3000000h", "1.5.5s", "-"}) {
    auto [d, err] = base::ParseDuration(text);
    EXPECT_EQ(err.Message(), "invalid duration \"" + std::string(text) + "\"") << text;
  }
}

}  // namespace
