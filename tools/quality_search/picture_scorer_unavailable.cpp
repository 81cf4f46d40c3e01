/*
 * Implements PictureScorer for builds without scoring: both methods return an error, so a search
 * stops at ForOriginal, before its first encode.
 */
#include "quality_search/picture_scorer.h"

namespace tools {

std::pair<PictureScorer, base::Error> PictureScorer::ForOriginal(const std::string&) {
  return {PictureScorer(score::Picture()),
          base::Error::New("a -target search is not available in this build, which cannot score its encodes")};
}

std::pair<double, base::Error> PictureScorer::Score(std::string_view) const {
  return {0, base::Error::New("scores are not available in this build")};
}

}  // namespace tools
