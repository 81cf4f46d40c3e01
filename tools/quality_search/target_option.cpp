/*
 * Parses and removes the target option, and words the message for a target out of reach. The
 * vector changes only on success.
 */
#include "quality_search/target_option.h"

#include <algorithm>
#include <charconv>

namespace tools {

std::pair<std::optional<int>, base::Error> TakeTarget(std::vector<std::string>& args) {
  const auto option = std::find(args.begin(), args.end(), "-target");
  if (option == args.end()) return {std::nullopt, base::Error()};
  const base::Error bad = base::Error::New("-target takes a whole number from " + std::to_string(kLowestTarget) +
                                           " to " + std::to_string(kHighestTarget));
  if (option + 1 == args.end()) return {std::nullopt, bad};
  const std::string& text = option[1];
  int target = 0;
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), target);
  // The end check refuses trailing text: "80.5" parses as 80 but stops at the point, so it is an
  // error.
  if (result != std::errc() || end != text.data() + text.size() || target < kLowestTarget || target > kHighestTarget) {
    return {std::nullopt, bad};
  }
  // This invalidates `text`; `target` already holds the number.
  args.erase(option, option + 2);
  return {target, base::Error()};
}

std::string CannotReachMessage(int target) { return "cannot reach score " + std::to_string(target) + " smaller"; }

}  // namespace tools
