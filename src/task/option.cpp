#include "task/option.h"

namespace task {

base::Error CheckOption(const Option& option) {
  if (option.MinScore < 0 || option.MinScore > 100) return base::Error::New("minScore must be from 0 to 100");
  return {};
}

}  // namespace task
