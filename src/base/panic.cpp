/*
 * Keeps the throw behind PanicIf in one non-template function.
 */
#include "base/panic.h"

namespace base::detail {

void Raise(const std::string& text) { throw Panic(text); }

}  // namespace base::detail
