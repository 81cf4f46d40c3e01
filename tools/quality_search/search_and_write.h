#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "base/error.h"
#include "quality_search/level_search.h"

namespace tools {

// At most this many encodes a search.
inline constexpr int kMaxEncodes = 7;

// Encodes the picture at a level: the file's bytes.
using EncodeLevel = std::function<std::pair<std::string, base::Error>(int level)>;

// A searching tool's run after it read its input: the smallest encode whose score against the file at
// `input` (of `inputSize` bytes) reaches `target`, written to `output`, or, when no level reaches it smaller
// than the input, nothing written and CannotReachMessage on standard error. Errors go to standard error
// after "program: ". Returns the tool's exit status: 0 written, kCannotReachStatus, or 1 for an error.
int SearchAndWrite(const char* program, const std::string& input, std::size_t inputSize, const std::string& output,
                   const LevelRange& range, int target, const EncodeLevel& encode);

}  // namespace tools
