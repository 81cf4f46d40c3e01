// Every pair of the reference set (tests/score/reference/: photographs, a screenshot, a gradient, an icon
// with alpha and a grey picture, each against six distortions) must score within 0.5 of the reference
// implementation's score.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "score/png_picture.h"
#include "score/ssimulacra2.h"

namespace {

const std::string kFolder = ZORV_SOURCE_DIR "/tests/score/reference/";

struct ReferencePair {
  std::string Original;
  std::string Distorted;
  double Score;
};

std::vector<ReferencePair> ReadTable() {
  std::ifstream table(kFolder + "scores.tsv");
  std::vector<ReferencePair> pairs;
  std::string line;
  std::getline(table, line);  // the header
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    ReferencePair pair;
    fields >> pair.Original >> pair.Distorted >> pair.Score;
    pairs.push_back(pair);
  }
  return pairs;
}

score::Picture Read(const std::string& name) {
  auto [picture, error] = testing_support::ReadPNGPicture(kFolder + name);
  EXPECT_FALSE(error) << error.Message();
  return picture;
}

TEST(SSIMULACRA2, AgreesWithTheReferenceOnEveryPair) {
  const std::vector<ReferencePair> pairs = ReadTable();
  ASSERT_EQ(pairs.size(), 49u);
  for (const ReferencePair& pair : pairs) {
    const auto [score, error] = score::SSIMULACRA2(Read(pair.Original), Read(pair.Distorted));
    ASSERT_FALSE(error) << error.Message();
    EXPECT_NEAR(score, pair.Score, 0.5) << pair.Distorted;
  }
}

}  // namespace
