#include "http/binding.h"

#include <gtest/gtest.h>

namespace {

struct Option {
  std::string outputDir;
  std::string format;
};
struct Body {
  std::vector<std::string> paths;
  std::string name;
  Option option;
};

const auto kOption =
    http::Record<Option>("Option").Text("outputDir", &Option::outputDir).Text("format", &Option::format);
const auto kBody = http::Record<Body>("Body")
                       .Texts("paths", &Body::paths)
                       .Text("name", &Body::name)
                       .Nested("option", &Body::option, kOption);

TEST(BindJSON, FillsFieldsByExactThenCaseInsensitiveKey) {
  struct Case {
    std::string json;
    std::vector<std::string> paths;
    std::string name, dir;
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
    EXPECT_FALSE(http::BindJSON(c.json, kBody, body)) << c.json;
    EXPECT_EQ(body.paths, c.paths) << c.json;
    EXPECT_EQ(body.name, c.name) << c.json;
    EXPECT_EQ(body.option.outputDir, c.dir) << c.json;
  }
}

TEST(BindJSON, FailsOnEmptyMalformedAndMistypedBodies) {
  for (std::string json :
       {"", "   ", "{", "{\"paths\":", "nope", "[]", "\"text\"", "5", R"({"paths":"/a"})", R"({"paths":[1]})",
        R"({"name":5})", R"({"name":true})", R"({"option":[]})", R"({"option":{"format":1}})"}) {
    Body body;
    util::Error err = http::BindJSON(json, kBody, body);
    EXPECT_TRUE(err) << json;
    EXPECT_FALSE(err.message().empty()) << json;
  }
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
    EXPECT_EQ(http::BindJSON(json, kBody, body).message(), message) << json;
  }
}

}  // namespace
