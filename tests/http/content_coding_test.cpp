/*
 * Checks the choice of gzip from the request header, and the joining of separately deflated
 * pieces. The second part inflates the joined result and compares it with the plain texts.
 */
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
  // The quotes make the empty header visible in a failure message.
  for (const auto& c : cases) EXPECT_EQ(AcceptsGzip(c.Header), c.Accepts) << '"' << c.Header << '"';
}

// Pieces deflated apart, empty ones among them, make one gzip member that inflates to their texts in order.
TEST(GzipOf, PutsPiecesDeflatedApartTogetherIntoOneMember) {
  std::string listing = "{\"files\":[";
  for (int i = 0; i < 20000; ++i) listing += "{\"id\":\"" + std::to_string(i) + "\",\"path\":\"/photos/x.png\"},";
  // The last case cuts the listing at 1000 and 201000 with an empty piece between, so order, an
  // empty middle and uneven sizes are tested together.
  const std::vector<std::vector<std::string>> cases = {
      {""}, {"a"}, {listing}, {listing.substr(0, 1000), "", listing.substr(1000, 200000), listing.substr(201000)}};
  for (const std::vector<std::string>& texts : cases) {
    std::vector<DeflatedPiecePtr> pieces;
    std::string whole;
    for (const std::string& text : texts) {
      auto [piece, err] = DeflatePiece(text);
      ASSERT_TRUE(err.Ok()) << err.Message();
      pieces.push_back(piece);
      whole += text;
    }
    const std::string gzipped = GzipOf(pieces);
    EXPECT_EQ(testing_support::Gunzip(gzipped), whole) << texts.size() << " pieces";
    // A gzip header and trailer take at least 18 bytes, more than a one-byte text can save, so
    // only the long listing has to shrink.
    if (whole.size() > 1000) {
      EXPECT_LT(gzipped.size(), whole.size() / 10);
    }
  }
}

}  // namespace
}  // namespace http
