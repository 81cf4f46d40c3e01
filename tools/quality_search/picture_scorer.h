#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "score/picture.h"

namespace tools {

// Scores encodes of one picture as the server scores a result: the original file and each encode decoded in
// full to sRGB by the server's own decoder, compared by SSIMULACRA 2.1. Used by one thread.
class PictureScorer {
 public:
  // Decodes the original at path.
  [[nodiscard]] static std::pair<PictureScorer, base::Error> ForOriginal(const std::string& path);

  // The score of an encoded file (WebP, AVIF...) held in memory.
  [[nodiscard]] std::pair<double, base::Error> Score(std::string_view encoded) const;

 private:
  explicit PictureScorer(score::Picture original) : original_(std::move(original)) {}

  score::Picture original_;
};

}  // namespace tools
