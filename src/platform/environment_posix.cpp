/*
 * Copies getenv's answer into a string; unset and empty variables look alike.
 */
#include <cstdlib>

#include "platform/environment.h"

namespace platform {

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace platform
