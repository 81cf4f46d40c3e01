/*
 * Compares JSON output as exact text, so escapes, key order, commas and number formats are all
 * pinned. Values are either encoded whole through JSONValue or written step by step with a
 * JSONWriter, which appends to a string the caller owns.
 */
#include "http/json.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(JSONEncode, EscapesTextTheWayTheFrontEndExpects) {
  struct Case {
    std::string In, Out;
  } cases[] = {
      {"plain", R"("plain")"},
      {"q\"b\\", R"("q\"b\\")"},
      {"\n\r\t", R"("\n\r\t")"},
      {std::string("\x01\x1f\0", 3), R"("\u0001\u001f\u0000")"},
      {"<a>&", R"("\u003ca\u003e\u0026")"},
      {"\xE2\x80\xA8\xE2\x80\xA9", R"("\u2028\u2029")"},
      {"é€😀\x7f", "\"é€😀\x7f\""},
      {"a\xffz", R"("a\ufffdz")"},
      {"\xC3", R"("\ufffd")"},                                // truncated sequence
      {"\xC0\xAF", R"("\ufffd\ufffd")"},                      // overlong
      {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},            // surrogate
      {"\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},  // past U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(http::JSONValue(c.In).Encode(), c.Out) << c.In;
}

// Map keys sort by byte value, which puts "B" before "a".
TEST(JSONEncode, WritesMapsInKeyOrderAndRecordsInDeclaredOrder) {
  http::JSONValue map = http::JSONValue::Map{{"b", 1}, {"a", http::JSONValue::List{true, false, nullptr}}, {"B", -7}};
  EXPECT_EQ(map.Encode(), R"({"B":-7,"a":[true,false,null],"b":1})");
  // The Size is 2^53 + 1, which a double cannot hold, so it shows that integers are not converted
  // on the way.
  http::JSONValue record =
      http::JSONValue::Record{{"id", "1"}, {"Size", 9007199254740993LL}, {"list", std::vector<std::string>{}}};
  EXPECT_EQ(record.Encode(), R"({"id":"1","Size":9007199254740993,"list":[]})");
}

// Trailing zeros are dropped, and -0.001 rounds to zero without keeping its sign.
TEST(JSONWriter, WritesDecimalsWithTwoPlacesAtMost) {
  const std::pair<double, std::string> cases[] = {
      {83.214, "83.21"}, {83.2, "83.2"}, {100.0, "100"}, {-12.5, "-12.5"}, {-0.001, "0"}, {std::nan(""), "null"},
  };
  for (const auto& [value, text] : cases) {
    std::string out;
    http::JSONWriter(out).Decimal(value);
    EXPECT_EQ(out, text) << value;
  }
}

TEST(JSONWriter, PlacesCommasAndColonsAcrossNesting) {
  // Text already in the string must stay and must not draw a comma before the first brace.
  std::string out = "prefix ";
  http::JSONWriter json(out);
  json.BeginObject();
  json.Field("n", -1);
  json.Key("empty");
  json.BeginArray();
  json.EndArray();
  json.Key("list");
  json.BeginArray();
  json.BeginObject();
  json.Field("a<", "x\n");
  json.EndObject();
  json.BeginObject();
  json.EndObject();
  json.Bool(false);
  json.Null();
  json.EndArray();
  json.Field("s", "");
  json.EndObject();
  EXPECT_EQ(out, R"(prefix {"n":-1,"empty":[],"list":[{"a\u003c":"x\n"},{},false,null],"s":""})");
}

}  // namespace
