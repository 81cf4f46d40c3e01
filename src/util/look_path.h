#pragma once

#include <string>
#include <utility>

#include "util/error.h"

namespace util {

// The executable file called name in one of the folders of the PATH variable, first match wins; an
// error naming the program when there is none. Safe from any thread.
[[nodiscard]] std::pair<std::string, Error> LookPath(const std::string& name);

}  // namespace util
