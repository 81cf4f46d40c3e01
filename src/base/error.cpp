/*
 * Builds errors from an errno value passed in by the caller, so later library calls cannot change
 * which failure is reported.
 */
#include "base/error.h"

#include <cstring>

namespace base {

Error ErrnoError(int errnum) { return Error::New(std::strerror(errnum)); }

Error PathError(std::string_view op, std::string_view path, int errnum) {
  std::string text;
  text.reserve(op.size() + path.size() + 40);
  text.append(op).append(" ").append(path).append(": ").append(std::strerror(errnum));
  return Error::New(std::move(text));
}

}  // namespace base
