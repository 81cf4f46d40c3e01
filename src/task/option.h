#pragma once

#include <string>

namespace task {

// How one compression request wants its images compressed. Made once per request, shared by every
// image it queues and never changed afterwards, so it is read without a lock.
struct Option {
  // Folder for the outputs; empty writes next to the image, replacing it.
  std::string OutputDir;
  // "" keeps the image's format; "webp_lossy" and "webp_lossless" convert; anything else is refused.
  std::string Format;
  // Each output gets the image's modification time instead of the time it was written.
  bool KeepDates = false;
};

inline constexpr const char* kWebpLossy = "webp_lossy";
inline constexpr const char* kWebpLossless = "webp_lossless";

}  // namespace task
