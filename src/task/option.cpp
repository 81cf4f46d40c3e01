/*
 * Checks a request's numbers and lends a default option where an image has none.
 */
#include "task/option.h"

#include <string>

namespace task {

base::Error CheckOption(const Option& option) {
  if (option.MinScore < 0 || option.MinScore > 100) return base::Error::New("minScore must be from 0 to 100");
  // 0 passes as no target, 50 and 95 pass as the ends, 49 and 96 are refused.
  if (option.Target != 0 && (option.Target < kMinTarget || option.Target > kMaxTarget)) {
    return base::Error::New("target must be 0 or from " + std::to_string(kMinTarget) + " to " +
                            std::to_string(kMaxTarget));
  }
  return {};
}

const Option& OptionOrDefault(const std::shared_ptr<const Option>& option) {
  // Static, so the reference handed out outlives the call.
  static const Option kDefault;
  return option ? *option : kDefault;
}

}  // namespace task
