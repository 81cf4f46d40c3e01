/*
 * Binds JSON texts to two nested structs through records that map keys to members. The tests cover
 * which key wins, what null and duplicates do, and the exact error messages. Each case starts with
 * a new Body, so a value left from the case before cannot make it pass.
 */
#include "http/binding.h"

#include <gtest/gtest.h>

namespace {

struct Option {
  std::string OutputDir;
  std::string Format;
  int32_t Target = 0;
};
// The last member has the same name as its type, so the type is written with leading colons.
struct Body {
  std::vector<std::string> Paths;
  std::string Name;
  ::Option Option;
};

// Must stand above kBody, which takes it as an argument: constants in one file are set up from top
// to bottom. The record's name and the key, not the C++ member, appear in error messages, as in
// Option.format.
const auto kOption = http::Record<Option>("Option")
                         .Text("outputDir", &Option::OutputDir)
                         .Text("format", &Option::Format)
                         .Int("target", &Option::Target);
const auto kBody = http::Record<Body>("Body")
                       .Texts("paths", &Body::Paths)
                       .Text("name", &Body::Name)
                       .Nested("option", &Body::Option, kOption);

TEST(BindJSON, FillsFieldsByExactThenCaseInsensitiveKey) {
  // Of two keys for one field the later wins, whatever their case. Null leaves a field at its
  // default, but inside a list it adds an empty text. Unknown keys are skipped, and so is anything
  // after the first complete value.
  struct Case {
    std::string Text;
    std::vector<std::string> Paths;
    std::string Name, Dir;
  } cases[] = {
      {R"({"paths":["/a","/b"],"name":"n","option":{"outputDir":"/o"}})", {"/a", "/b"}, "n", "/o"},
      {R"({"PATHS":["/a"],"Name":"n","OPTION":{"outputdir":"/o"}})", {"/a"}, "n", "/o"},
      {R"({"paths":["/a"],"paths":["/b"]})", {"/b"}, "", ""},
      {R"({"Paths":["/a"],"paths":["/b"]})", {"/b"}, "", ""},
      {R"({"paths":null,"name":null,"option":null,"other":5})", {}, "", ""},
      {R"({"paths":["/a",null]} trailing {garbage)", {"/a", ""}, "", ""},
      {"null", {}, "", ""},
      {"  {}", {}, "", ""},
  };
  for (const auto& c : cases) {
    Body body;
    EXPECT_FALSE(http::BindJSON(c.Text, kBody, body)) << c.Text;
    EXPECT_EQ(body.Paths, c.Paths) << c.Text;
    EXPECT_EQ(body.Name, c.Name) << c.Text;
    EXPECT_EQ(body.Option.OutputDir, c.Dir) << c.Text;
  }
}

TEST(BindJSON, FailsOnEmptyMalformedAndMistypedBodies) {
  // An empty body is an error although the text null is not. A wrong type fails at any depth, down
  // to a list element or a field of the nested option.
  for (std::string json :
       {"", "   ", "{", "{\"paths\":", "nope", "[]", "\"text\"", "5", R"({"paths":"/a"})", R"({"paths":[1]})",
        R"({"name":5})", R"({"name":true})", R"({"option":[]})", R"({"option":{"format":1}})"}) {
    Body body;
    base::Error err = http::BindJSON(json, kBody, body);
    EXPECT_TRUE(err) << json;
    EXPECT_FALSE(err.Message().empty()) << json;
  }
  // The type named is the one wanted where the mismatch sits: a number in place of the list asks
  // for []string, a bool inside the list for string. In the last case the text breaks off, and
  // that is reported rather than the wrong type of name.
  const std::pair<std::string, std::string> messages[] = {
      {R"({"paths":"/a"})", "json: cannot unmarshal string into field Body.paths of type []string"},
      // A later duplicate of the key does not make the first, wrong value right.
      {R"({"paths":5,"paths":["/d"]})", "json: cannot unmarshal number into field Body.paths of type []string"},
      {R"({"option":{"format":[]},"option":{}})",
       "json: cannot unmarshal array into field Option.format of type string"},
      {R"({"PATHS":[true],"paths":[]})", "json: cannot unmarshal bool into field Body.paths of type string"},
      {R"([{"paths":1}])", "json: cannot unmarshal array into value of type Body"},
      {R"({"name":5,"name":"x")", "incomplete JSON"},
  };
  for (const auto& [json, message] : messages) {
    Body body;
    EXPECT_EQ(http::BindJSON(json, kBody, body).Message(), message) << json;
  }
}

TEST(BindJSON, TakesWholeNumbersThatFitForIntegers) {
  // The value counts, not the spelling: 80.0 and 2.147483647e9 are whole and fit, so both bind.
  const std::pair<std::string, int32_t> bound[] = {
      {R"({"option":{"target":80}})", 80},
      {R"({"option":{"target":80.0}})", 80},
      {R"({"option":{"target":-2147483648}})", INT32_MIN},
      {R"({"option":{"target":2.147483647e9}})", INT32_MAX},
      {R"({"option":{"target":null}})", 0},
  };
  for (const auto& [json, want] : bound) {
    Body body;
    EXPECT_FALSE(http::BindJSON(json, kBody, body)) << json;
    EXPECT_EQ(body.Option.Target, want) << json;
  }
  // 2147483648 is one more than an int32_t holds. 18446744073709551615 would become -1 if its low
  // 32 bits were kept; it must fail and leave the target at 0.
  for (std::string json : {R"({"option":{"target":80.5}})", R"({"option":{"target":2147483648}})",
                           R"({"option":{"target":18446744073709551615}})", R"({"option":{"target":"80"}})"}) {
    Body body;
    base::Error err = http::BindJSON(json, kBody, body);
    EXPECT_TRUE(err) << json;
    EXPECT_EQ(body.Option.Target, 0) << json;
  }
  Body body;
  EXPECT_EQ(http::BindJSON(R"({"option":{"target":1.5}})", kBody, body).Message(),
            "json: cannot unmarshal number into field Option.target of type int32");
}

}  // namespace
