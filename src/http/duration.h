#pragma once

#include <chrono>
#include <string>

namespace http {

// A duration as the request log shows it: "0s", "850ns", "1.5µs", "12.003ms", "2.5s", "1m2.5s", "1h0m0s";
// trailing zeros of a fraction dropped.
std::string FormatDuration(std::chrono::nanoseconds d);

}  // namespace http
