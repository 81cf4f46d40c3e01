#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"

// The "-target N" option of the tools that search their quality for a score (N from 50 to 95).
namespace tools {

inline constexpr int kLowestTarget = 50;
inline constexpr int kHighestTarget = 95;
// The exit status of a search that no setting satisfies, having written nothing.
inline constexpr int kCannotReachStatus = 3;

// Takes "-target N" out of args when it is there; an error when N is not a whole number from 50 to 95.
[[nodiscard]] std::pair<std::optional<int>, base::Error> TakeTarget(std::vector<std::string>& args);

// What a search that no setting satisfies prints on standard error.
std::string CannotReachMessage(int target);

}  // namespace tools
