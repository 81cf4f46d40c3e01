#pragma once

// The processors this process may run on. Safe from any thread.
namespace platform {

// The number of logical processors this process may run on (at least 1).
unsigned AvailableProcessors();

}  // namespace platform
