#include <malloc.h>

#include "platform/memory.h"

namespace platform {

// The allocator keeps freed pages that lie between live allocations; trimming returns them. Its result
// only says whether anything was returned. Under a sanitizer the heap is the sanitizer's own, and glibc's
// arenas, which it never set up, are not to be walked (threads trimming at once crashed there).
void ReleaseFreeMemory() {
#ifndef ZORV_SANITIZER_HEAP
  (void)::malloc_trim(0);
#endif
}

}  // namespace platform
