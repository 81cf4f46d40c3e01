#include "web/ui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "web/browser.h"
#include "web/query.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(EmbeddedAssets, HoldThePageAndItsFilesUnderOnePrefixWithTypesAndTags) {
  std::map<std::string_view, const web::EmbeddedAsset*> byPath;
  for (const web::EmbeddedAsset& asset : web::EmbeddedAssets()) {
    byPath[asset.path] = &asset;
    EXPECT_TRUE(asset.path == "/" || asset.path.starts_with("/ui/")) << asset.path;
    EXPECT_THAT(std::string(asset.etag), testing::MatchesRegex("\"[0-9a-f]{20}\"")) << asset.path;
  }
  ASSERT_TRUE(byPath.count("/"));
  EXPECT_EQ(byPath["/"]->contentType, "text/html; charset=utf-8");
  EXPECT_THAT(std::string(byPath["/"]->bytes), HasSubstr("<!doctype html>"));
  ASSERT_TRUE(byPath.count("/ui/js/main.mjs"));
  EXPECT_EQ(byPath["/ui/js/main.mjs"]->contentType, "text/javascript; charset=utf-8");
  // The page names every module up front, so the browser fetches them all at once.
  for (const auto& [path, asset] : byPath) {
    if (!path.ends_with(".mjs") || path == "/ui/js/main.mjs") continue;
    EXPECT_THAT(std::string(byPath["/"]->bytes), HasSubstr("<link rel=\"modulepreload\" href=\"" + std::string(path)))
        << path;
  }
  ASSERT_TRUE(byPath.count("/ui/css/app.css"));
  EXPECT_EQ(byPath["/ui/css/app.css"]->contentType, "text/css; charset=utf-8");
}

TEST(ContentSecurityPolicy, AllowsOnlyTheOwnOriginAndNamesAPlainHostForTheWebSocket) {
  const std::string policy = web::ContentSecurityPolicy("localhost:8080");
  for (const char* directive : {"default-src 'none'", "script-src 'self'", "style-src 'self'", "img-src 'self'",
                                "connect-src 'self' ws://localhost:8080;", "frame-ancestors 'none'"}) {
    EXPECT_THAT(policy, HasSubstr(directive));
  }
  EXPECT_THAT(web::ContentSecurityPolicy("[::1]:9"), HasSubstr("connect-src 'self' ws://[::1]:9;"));
  EXPECT_THAT(web::ContentSecurityPolicy("a; script-src *"), Not(HasSubstr("script-src *")));
  EXPECT_THAT(web::ContentSecurityPolicy(""), HasSubstr("connect-src 'self';"));
}

TEST(ETagMatches, ReadsTheListWeaklyAndTheWildcard) {
  const std::string_view tag = "\"abc\"";
  struct Case {
    std::string_view header;
    bool matches;
  } cases[] = {
      {"\"abc\"", true}, {"W/\"abc\"", true}, {" \"x\" , \"abc\" ", true}, {"*", true}, {"", false},
      {"\"ab\"", false}, {"abc", false},      {"\"abc\"x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(web::ETagMatches(c.header, tag), c.matches) << c.header;
}

TEST(QueryValue, DecodesTheFirstPairOfTheKey) {
  struct Case {
    std::string_view query;
    std::optional<std::string> value;
  } cases[] = {
      {"path=%2Fhome%2Fa+b", "/home/a b"},
      {"x=1&path=/a%20b&path=/c", "/a b"},
      {"path", ""},
      {"path=", ""},
      {"path=100%&q", "100%"},
      {"path=%zz", "%zz"},
      {"pat=1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(web::QueryValue(c.query, "path"), c.value) << c.query;
}

TEST(PageAddress, NamesLoopbackForWildcardsAndBracketsIPv6) {
  EXPECT_EQ(web::PageAddress("", 8080), "http://localhost:8080/");
  EXPECT_EQ(web::PageAddress("0.0.0.0", 9), "http://localhost:9/");
  EXPECT_EQ(web::PageAddress("::", 9), "http://localhost:9/");
  EXPECT_EQ(web::PageAddress("192.168.1.5", 9), "http://192.168.1.5:9/");
  EXPECT_EQ(web::PageAddress("fe80::1", 9), "http://[fe80::1]:9/");
  EXPECT_EQ(web::PageAddress("[::1]", 9), "http://[::1]:9/");
}

}  // namespace
