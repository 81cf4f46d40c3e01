#pragma once

#include <cstddef>
#include <string>

#include "quality_search/quality_search.h"

namespace tools {

// The end of a searching tool's run: the winner of the search written to `output`, or, when no level
// reaches the target smaller than `sizeLimit` bytes, nothing written and CannotReachMessage on standard
// error. Errors go to standard error after "program: ". Returns the tool's exit status: 0 written,
// kCannotReachStatus, or 1 for an error.
int SearchAndWrite(const char* program, const std::string& output, const LevelRange& range, int target,
                   std::size_t sizeLimit, const EncodeAtLevel& encode);

// At most this many encodes a search.
inline constexpr int kMaxEncodes = 7;

}  // namespace tools
