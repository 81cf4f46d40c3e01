/*
 * Checks what the web side hands to a browser: the embedded page and its files, the content
 * security policy, the matching of entity tags, the decoding of query values and the address of
 * the page. The functions are called directly with header and query text, so no server runs.
 */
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
  // The map keeps pointers and views into the assets and is read after the loop, so EmbeddedAssets
  // must hand out storage that outlives it.
  std::map<std::string_view, const web::EmbeddedAsset*> byPath;
  for (const web::EmbeddedAsset& asset : web::EmbeddedAssets()) {
    byPath[asset.Path] = &asset;
    EXPECT_TRUE(asset.Path == "/" || asset.Path.starts_with("/ui/")) << asset.Path;
    // The double quotes belong to the tag's value, as HTTP writes entity tags with them.
    EXPECT_THAT(std::string(asset.Etag), testing::MatchesRegex("\"[0-9a-f]{20}\"")) << asset.Path;
  }
  // This has to stop the test on failure: the lookups below would insert a null pointer for a
  // missing path and then follow it.
  ASSERT_TRUE(byPath.count("/"));
  EXPECT_EQ(byPath["/"]->ContentType, "text/html; charset=utf-8");
  EXPECT_THAT(std::string(byPath["/"]->Bytes), HasSubstr("<!doctype html>"));
  ASSERT_TRUE(byPath.count("/ui/js/main.mjs"));
  EXPECT_EQ(byPath["/ui/js/main.mjs"]->ContentType, "text/javascript; charset=utf-8");
  // The page names every module up front, so the browser fetches them all at once.
  for (const auto& [path, asset] : byPath) {
    if (!path.ends_with(".mjs") || path == "/ui/js/main.mjs") continue;
    // The closing quote of the href is left out of the match, so the page may have more text after
    // the path.
    EXPECT_THAT(std::string(byPath["/"]->Bytes), HasSubstr("<link rel=\"modulepreload\" href=\"" + std::string(path)))
        << path;
  }
  ASSERT_TRUE(byPath.count("/ui/css/app.css"));
  EXPECT_EQ(byPath["/ui/css/app.css"]->ContentType, "text/css; charset=utf-8");
}

TEST(ContentSecurityPolicy, AllowsOnlyTheOwnOriginAndNamesAPlainHostForTheWebSocket) {
  const std::string policy = web::ContentSecurityPolicy("localhost:8080");
  for (const char* directive : {"default-src 'none'", "script-src 'self'", "style-src 'self'", "img-src 'self'",
                                "connect-src 'self' ws://localhost:8080;", "frame-ancestors 'none'"}) {
    EXPECT_THAT(policy, HasSubstr(directive));
  }
  EXPECT_THAT(web::ContentSecurityPolicy("[::1]:9"), HasSubstr("connect-src 'self' ws://[::1]:9;"));
  // A semicolon ends a directive, so a host holding one could add a directive of its own; its text
  // must not reach the policy.
  EXPECT_THAT(web::ContentSecurityPolicy("a; script-src *"), Not(HasSubstr("script-src *")));
  EXPECT_THAT(web::ContentSecurityPolicy(""), HasSubstr("connect-src 'self';"));
}

TEST(ETagMatches, ReadsTheListWeaklyAndTheWildcard) {
  const std::string_view tag = "\"abc\"";
  struct Case {
    std::string_view Header;
    bool Matches;
  } cases[] = {
      {"\"abc\"", true}, {"W/\"abc\"", true}, {" \"x\" , \"abc\" ", true}, {"*", true}, {"", false},
      {"\"ab\"", false}, {"abc", false},      {"\"abc\"x", false},
  };
  // The W/ prefix and the blanks around an entry are ignored, but the quoted tag must match whole:
  // neither a bare abc nor "abc" with an x after it counts.
  for (const auto& c : cases) EXPECT_EQ(web::ETagMatches(c.Header, tag), c.Matches) << c.Header;
}

TEST(QueryValue, DecodesTheFirstPairOfTheKey) {
  struct Case {
    std::string_view Query;
    // No value means the key is absent, whereas a key without "=" or with nothing after it gives
    // an empty string. A broken escape such as "%zz" is kept as it stands.
    std::optional<std::string> Value;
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
  for (const auto& c : cases) EXPECT_EQ(web::QueryValue(c.Query, "path"), c.Value) << c.Query;
}

TEST(PageAddress, NamesLoopbackForWildcardsAndBracketsIPv6) {
  // A wildcard is an address to listen on, not one to visit, so the page is named by localhost
  // instead.
  EXPECT_EQ(web::PageAddress("", 8080), "http://localhost:8080/");
  EXPECT_EQ(web::PageAddress("0.0.0.0", 9), "http://localhost:9/");
  EXPECT_EQ(web::PageAddress("::", 9), "http://localhost:9/");
  EXPECT_EQ(web::PageAddress("192.168.1.5", 9), "http://192.168.1.5:9/");
  EXPECT_EQ(web::PageAddress("fe80::1", 9), "http://[fe80::1]:9/");
  EXPECT_EQ(web::PageAddress("[::1]", 9), "http://[::1]:9/");
}

}  // namespace
