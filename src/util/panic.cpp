/*
 * Throws the text as a Panic, so Raise never returns normally.
 */
#include "util/panic.h"

namespace util::detail {

void Raise(const std::string& text) { throw Panic(text); }

}  // namespace util::detail
