/*
 * Joins the encoder, the scorer and the level search into one run. The original is decoded first,
 * so an unreadable input fails before any encode is made. SearchLevels then drives the lambda,
 * which encodes and scores one level at a time, and the output is written only once a best
 * candidate is known.
 */
#include "quality_search/search_and_write.h"

#include <cstdio>

#include "platform/files.h"
#include "quality_search/picture_scorer.h"
#include "quality_search/target_option.h"

namespace tools {

namespace {

int Fail(const char* program, const std::string& input, const base::Error& err) {
  std::fprintf(stderr, "%s: %s: %s\n", program, input.c_str(), err.Message().c_str());
  return 1;
}

}  // namespace

int SearchAndWrite(const char* program, const std::string& input, std::size_t inputSize, const std::string& output,
                   const LevelRange& range, int target, const EncodeLevel& encode) {
  // Not bound by name, since the lambda below captures it (clang 14 captures no structured binding).
  const std::pair<PictureScorer, base::Error> scoring = PictureScorer::ForOriginal(input);
  if (scoring.second) return Fail(program, input, scoring.second);
  const PictureScorer& scorer = scoring.first;
  const auto scored = [&](int level) -> std::pair<ScoredEncode, base::Error> {
    auto [bytes, err] = encode(level);
    // An encoder error skips scoring and travels back through SearchLevels, to be reported below
    // against the input.
    if (err) return {ScoredEncode(), err};
    auto [score, scoreErr] = scorer.Score(bytes);
    return {ScoredEncode{std::move(bytes), score}, scoreErr};
  };
  auto [best, err] = SearchLevels(range, target, inputSize, kMaxEncodes, scored);
  if (err) return Fail(program, input, err);
  if (!best) {
    std::fprintf(stderr, "%s\n", CannotReachMessage(target).c_str());
    return kCannotReachStatus;
  }
  // Here the message names the output, the file that failed.
  if (base::Error writeErr = platform::WriteFile(output, best->Bytes, 0666)) return Fail(program, output, writeErr);
  return 0;
}

}  // namespace tools
