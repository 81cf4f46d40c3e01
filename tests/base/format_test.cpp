/*
 * Pins how Format fills its verbs, pads them and treats malformed or unmatched ones.
 */
#include "base/format.h"

#include <gtest/gtest.h>

namespace {

TEST(Format, FillsVerbsWithTextFormsAndPadding) {
  EXPECT_EQ(base::Format("%v|%s|%d|%%", "a", std::string("b"), 42), "a|b|42|%");
  // Blanks pad on the left, or on the right with "-"; zeros go after the sign, and the sign counts
  // towards the width: -3 in four places is "-003".
  EXPECT_EQ(base::Format("[%3d][%-7s][%02d][%04d]", 5, "GET", 1, -3), "[  5][GET    ][01][-003]");
  EXPECT_EQ(base::Format("%v %v %v", true, base::Error::New("boom"), 'c'), "true boom c");
  EXPECT_EQ(base::Format("%13v|", "1.5\xC2\xB5s"), "        1.5\xC2\xB5s|");  // width counts characters
  EXPECT_EQ(base::Format("%s", "%d %s"), "%d %s");                            // arguments are never formats
  EXPECT_EQ(base::Format("%d %d", 1), "1 %!d(MISSING)");
  EXPECT_EQ(base::Format("tail %"), "tail %");
  EXPECT_EQ(base::Format("%5", 1), "%5");
}

}  // namespace
