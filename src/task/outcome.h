#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace task {

// How an image's last compression ended, in words a person reads: the same text goes to the event, the
// listing, the command line and the page.
struct Outcome {
  enum class State {
    None,        // never compressed, or restored since
    Compressed,  // a result stands
    Kept,        // the image was kept as it was: not smaller, or not good enough
    Failed,      // something went wrong; Reason says what
  };
  State What = State::None;
  std::string Reason;
  bool operator==(const Outcome&) const = default;
};

// The reason of a result that was not smaller than its image.
inline constexpr std::string_view kNotSmaller = "not smaller: kept as it was";

// The outcome of a compression that ended with err (success when it is none); score is the result's,
// when it was measured, and target the option's target score.
Outcome OutcomeOf(const base::Error& err, std::optional<double> score = std::nullopt, int target = 0);

// "compressed", "kept", "failed", or "" for State::None.
std::string_view StateName(Outcome::State state);

}  // namespace task
