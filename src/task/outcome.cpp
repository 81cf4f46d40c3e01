/*
 * Turns the error a compression ended with into a state and a text for people, testing the known
 * errors in turn and falling back on the error's own message.
 */
#include "task/outcome.h"

#include "base/text.h"
#include "img/compress.h"
#include "store/errors.h"
#include "task/errors.h"

namespace task {

// Most failures say what happened in their own words already (the store's, the tools'); a few fixed
// ones get words of their own.
Outcome OutcomeOf(const base::Error& err, std::optional<double> score, int target) {
  if (!err) return {Outcome::State::Compressed, ""};
  if (err.Is(ErrorCompressLarger)) return {Outcome::State::Kept, std::string(kNotSmaller)};
  // The text needs a number, so without a score this error goes on to the later tests.
  if (err.Is(ErrorVisiblyWorse) && score) {
    return {Outcome::State::Kept, "visibly worse (score " + base::OneDecimal(*score) + ")"};
  }
  if (err.Is(ErrorCannotReachTarget)) return {Outcome::State::Kept, img::CannotReachText(target)};
  if (err.Is(store::ErrorImageChanged)) return {Outcome::State::Failed, "changed on disk during the compression"};
  if (err.Is(ErrorFormatNotSupported)) return {Outcome::State::Failed, "not a PNG, JPEG or GIF image"};
  // Compress returns this outcome without publishing it, so the image's view still says
  // compressed.
  if (err.Is(errorAlreadyCompressed)) {
    return {Outcome::State::Failed, "compressed already: restore it to compress it again"};
  }
  return {Outcome::State::Failed, err.Message()};
}

std::string_view StateName(Outcome::State state) {
  // Without a default label a compiler can warn about a state not handled here; the last return
  // covers values outside the enum.
  switch (state) {
    case Outcome::State::None: return "";
    case Outcome::State::Compressed: return "compressed";
    case Outcome::State::Kept: return "kept";
    case Outcome::State::Failed: return "failed";
  }
  return "";
}

}  // namespace task
