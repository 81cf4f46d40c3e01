/*
 * Checks the text form of durations, from nanoseconds up to hours and including zero and negative
 * values.
 */
#include "http/duration.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatDuration, WritesTheUnitOfItsSize) {
  using std::chrono::nanoseconds;
  // Trailing zeros of a fraction are dropped, but smaller units stay once minutes appear: 3723 s
  // is 3600 + 120 + 3, so 1h2m3s, while 60 s is 1m0s.
  struct Case {
    long long ns;
    std::string text;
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
  for (const auto& c : cases) EXPECT_EQ(http::FormatDuration(nanoseconds(c.ns)), c.text) << c.ns;
}

}  // namespace
