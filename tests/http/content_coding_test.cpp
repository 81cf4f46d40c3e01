#include "http/content_coding.h"

#include <gtest/gtest.h>

#include <string>

#include "support/gunzip.h"

namespace http {
namespace {

TEST(AcceptsGzip, ReadsCodingsWithTheirWeights) {
  const struct {
    const char* Header;
    bool Accepts;
  } cases[] = {
      {"gzip, deflate, br", true},
      {"GZip", true},
      {"x-gzip", true},
      {" br ;q=1 , gzip ; q=0.5", true},
      {"gzip;q=1.000", true},
      {"*", true},
      {"identity, *;q=0.1", true},
      {"", false},
      {"identity", false},
      {"deflate, br", false},
      {"gzip;q=0", false},
      {"gzip;q=0.000", false},
      {"gzip;q=0, *", false},  // named, refused: the wildcard does not bring it back
      {"*;q=0", false},
      {"gzip;q=2", false},  // malformed weights count as refusals
      {"gzip;q=.5", false},
      {"gzip;q=0.5x", false},
      {"gzipped", false},
  };
  for (const auto& c : cases) EXPECT_EQ(AcceptsGzip(c.Header), c.Accepts) << '"' << c.Header << '"';
}

TEST(Gzip, GivesOneMemberThatInflatesToTheText) {
  std::string listing = "{\"files\":[";
  for (int i = 0; i < 20000; ++i) listing += "{\"id\":\"" + std::to_string(i) + "\",\"path\":\"/photos/x.png\"},";
  for (const std::string& text : {std::string(), std::string("a"), listing}) {
    auto [gzipped, err] = Gzip(text);
    ASSERT_TRUE(err.Ok()) << err.Message();
    EXPECT_EQ(testing_support::Gunzip(gzipped), text);
  }
  EXPECT_LT(Gzip(listing).first.size(), listing.size() / 10);
}

}  // namespace
}  // namespace http
