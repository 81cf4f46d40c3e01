#pragma once

#include <string>
#include <string_view>

namespace store {

// A text as a field of the cache's line files (the journal, the scratch record): paths may hold any byte
// but the separators, so those, the escape itself and control bytes go as %XX. base::PercentDecode
// reads it back.
std::string EscapeField(std::string_view text);

}  // namespace store
