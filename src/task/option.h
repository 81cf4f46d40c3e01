#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/error.h"

namespace task {

// The bottom of "medium": what scores lower shows its compression at a glance.
inline constexpr int32_t kDefaultMinScore = 50;

// How one compression request wants its images compressed. Made once per request, shared by every
// image it queues and never changed afterwards, so it is read without a lock.
struct Option {
  // Folder for the outputs; empty writes next to the image, replacing it.
  std::string OutputDir;
  // "" keeps the image's format; "webp_lossy", "webp_lossless" and "avif" convert; anything else is refused.
  std::string Format;
  // Each output gets the image's modification time instead of the time it was written.
  bool KeepDates = false;
  // A result scoring under this is rolled back as visibly worse; 0 keeps every result, however low it
  // scores.
  int32_t MinScore = kDefaultMinScore;
  // 0 keeps the fixed settings; kMinTarget to kMaxTarget asks for the smallest result scoring at least this.
  int32_t Target = 0;
};

inline constexpr int32_t kMinTarget = 50;
inline constexpr int32_t kMaxTarget = 95;

// Why the option's numbers cannot be used, or none: a floor outside 0 to 100, a target neither 0 nor
// within kMinTarget to kMaxTarget.
base::Error CheckOption(const Option& option);

inline constexpr const char* kWebpLossy = "webp_lossy";
inline constexpr const char* kWebpLossless = "webp_lossless";
inline constexpr const char* kAVIF = "avif";

// The option an image was queued with, or the default one for an image that was not.
const Option& OptionOrDefault(const std::shared_ptr<const Option>& option);

}  // namespace task
