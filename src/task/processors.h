#pragma once

namespace task {

// The number of logical processors this process may run on (at least 1).
unsigned AvailableProcessors();

}  // namespace task
