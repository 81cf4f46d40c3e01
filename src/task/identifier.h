#pragma once

#include <cstdint>

namespace task {

// The number of the next image of this process: 1, 2, ... in order of the calls, never reused. Safe from
// any thread.
uint64_t NextImageNumber();

}  // namespace task
