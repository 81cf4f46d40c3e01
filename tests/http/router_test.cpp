/*
 * Checks how the router finds a route by method and path, and which target it offers when a path
 * is off by one trailing slash. Handlers are null throughout, since routes are looked up here but
 * not run.
 */
#include "http/router.h"

#include <gtest/gtest.h>

namespace {

http::Router Table() {
  http::Router r;
  for (const char* path : {"/ws", "/info", "/images", "/image/:id/:type"}) r.Add("GET", path, path, nullptr);
  for (const char* path : {"/include", "/compress"}) r.Add("POST", path, path, nullptr);
  return r;
}

// The path is given already decoded, so a value may contain a space. A parameter takes exactly one
// segment that is not empty, which is why /image//png and /image/1/png/x find nothing. Letter case
// counts, and HEAD does not fall back to a GET route.
TEST(Router, MatchesMethodAndDecodedSegments) {
  auto r = Table();
  auto m = r.Find("GET", "/image/12/thumb nail");
  // Stops the test here when nothing is found, as the next lines dereference m.
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Route->Path, "/image/:id/:type");
  EXPECT_EQ(m->Params, (http::Params{{"id", "12"}, {"type", "thumb nail"}}));
  for (auto [method, path] : std::vector<std::pair<std::string, std::string>>{{"POST", "/info"},
                                                                              {"GET", "/compress"},
                                                                              {"HEAD", "/info"},
                                                                              {"GET", "/INFO"},
                                                                              {"GET", "/image/1"},
                                                                              {"GET", "/image//png"},
                                                                              {"GET", "/image/1/png/x"},
                                                                              {"GET", "info"},
                                                                              {"GET", ""}}) {
    EXPECT_FALSE(r.Find(method, path)) << method << " " << path;
  }
}

// The target need not be a route itself: /image/ leads to /image and /image/5/ to /image/5, both
// only beginnings of /image/:id/:type. The method must fit, so POST /info/ has no target, and only
// one slash is taken off, so /info// has none either.
TEST(Router, TrailingSlashRedirectTargets) {
  auto r = Table();
  struct Case {
    std::string Method, Path;
    std::optional<std::string> To;
  } cases[] = {
      {"GET", "/info/", "/info"},     {"POST", "/include/", "/include"},        {"GET", "/image/5/", "/image/5"},
      {"GET", "/image/", "/image"},   {"GET", "/image/5/png/", "/image/5/png"}, {"POST", "/info/", std::nullopt},
      {"GET", "/", std::nullopt},     {"GET", "/info//", std::nullopt},         {"GET", "/nothing/", std::nullopt},
      {"GET", "/info", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(r.TrailingSlashTarget(c.Method, c.Path), c.To) << c.Method << " " << c.Path;
  // The opposite direction needs a route that ends in a slash, which Table lacks: here the slash
  // is added.
  http::Router slashed;
  slashed.Add("GET", "/dir/", "dir", nullptr);
  EXPECT_EQ(slashed.TrailingSlashTarget("GET", "/dir"), "/dir/");
}

}  // namespace
