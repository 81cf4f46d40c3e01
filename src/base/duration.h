#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"

// Durations as people write them on a command line and read them in logs.
namespace base {

// A duration as the logs show it: "0s", "850ns", "1.5µs", "12.003ms", "2.5s", "1m2.5s", "1h0m0s";
// trailing zeros of a fraction dropped.
std::string FormatDuration(std::chrono::nanoseconds d);

// Reads a signed sequence of decimal numbers, each with an optional fraction and a unit ("ns", "us",
// "µs", "ms", "s", "m", "h"), as in "90s", "1h30m" or "1.5m"; a bare "0" is zero. The error names the
// text, as in `invalid duration "5 minutes"`.
[[nodiscard]] std::pair<std::chrono::nanoseconds, Error> ParseDuration(std::string_view text);

}  // namespace base
