#include <malloc.h>

#include "platform/memory.h"

namespace platform {

// The allocator keeps freed pages that lie between live allocations; trimming returns them. Its result
// only says whether anything was returned.
void ReleaseFreeMemory() { (void)::malloc_trim(0); }

}  // namespace platform
