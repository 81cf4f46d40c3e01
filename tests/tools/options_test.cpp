/*
 * Checks how cjpeg_mod's command line and its quantization table text are read. Both parsers
 * return a result paired with an error that tests true on refusal, so the accepting tests assert
 * on the error before they look at values. The refusing tests loop over bad inputs and print the
 * one that got through.
 */
#include "cjpeg_mod/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cjpeg_mod/quant_tables.h"

namespace tools {
namespace {

TEST(CjpegModOptions, ReadsWhatZorvPasses) {
  auto [options, err] =
      ParseCjpegModOptions({"-optimize", "-quality", "67", "-sample", "1x1", "-quant-table", "3", "/a/b.jpg"});
  ASSERT_FALSE(err) << err.Message();
  EXPECT_TRUE(options.Settings.Optimize);
  EXPECT_EQ(options.Settings.Quality, 67);
  EXPECT_EQ(options.Settings.Sampling, (std::vector<std::pair<int, int>>{{1, 1}}));
  EXPECT_EQ(options.QuantTable, 3);
  EXPECT_EQ(options.Input, "/a/b.jpg");
}

TEST(CjpegModOptions, TakesTheLastArgumentAsTheFileAndSamplingPerComponent) {
  // The last argument is the file even when it is spelled like an option, so "-quality" sets no
  // quality here.
  auto [options, err] = ParseCjpegModOptions({"-sample", "2x1,1X2", "-quality"});
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(options.Settings.Sampling, (std::vector<std::pair<int, int>>{{2, 1}, {1, 2}}));
  EXPECT_FALSE(options.Settings.Quality);
  EXPECT_EQ(options.Input, "-quality");
}

TEST(CjpegModOptions, RefusesWhatCjpegWouldRefuse) {
  // In {"-quality", "x.jpg"} the file takes the last place, which leaves the option without a
  // value. "6x" and "2x1," begin well, so they catch a parser that stops at the first valid part.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"-quality", "x.jpg"},
      {"-quality", "101", "x.jpg"},
      {"-quality", "6x", "x.jpg"},
      {"-sample", "5x1", "x.jpg"},
      {"-sample", "2x", "x.jpg"},
      {"-sample", "2x1,", "x.jpg"},
      {"-quant-table", "-1", "x.jpg"},
      {"-progressive", "x.jpg"},
  };
  for (const auto& args : cases) {
    EXPECT_TRUE(ParseCjpegModOptions(args).second) << ::testing::PrintToString(args);
  }
}

TEST(QuantTables, ReadsTheBuiltInTableThree) {
  std::string_view text;
  for (const auto& table : AllBuiltInQuantTables()) {
    // Without a table 3 the text stays empty, which ParseQuantTables refuses, so the assertion on
    // err below fails.
    if (table.Number == 3) text = table.Text;
  }
  auto [tables, err] = ParseQuantTables(text);
  ASSERT_FALSE(err) << err.Message();
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0][0], 16u);
  EXPECT_EQ(tables[0][8], 16u);  // the second row
  EXPECT_EQ(tables[0][63], 418u);
  EXPECT_EQ(tables[1], tables[0]);
}

TEST(QuantTables, RefusesTextThatIsNotWholeTables) {
  std::string ones;
  for (int i = 0; i < 64; ++i) ones += "1 ";
  // Each number takes two characters, so substr(2) drops exactly one and the last two cases still
  // hold 64 entries: the 0 and the 1a are what is refused.
  const std::vector<std::string> cases = {
      "",
      "# only a comment\n",
      ones.substr(0, ones.size() - 2),   // 63 numbers
      ones + ones + ones + ones + ones,  // five tables
      "0 " + ones.substr(2),
      "1a " + ones.substr(2),
  };
  for (const auto& text : cases) {
    EXPECT_TRUE(ParseQuantTables(text).second) << text.substr(0, 20);
  }
  // The closing comment follows the numbers on their own line and has no line end.
  EXPECT_FALSE(ParseQuantTables("# a table\n" + ones + "# end").second);
}

}  // namespace
}  // namespace tools
