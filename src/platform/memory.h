#pragma once

// The process's memory, beyond what allocation itself does.
namespace platform {

// Hands the pages that freed allocations left unused back to the system. Worth its cost only after a
// large amount of short-lived memory was freed; safe from any thread.
void ReleaseFreeMemory();

}  // namespace platform
