#include <malloc.h>

#include "platform/memory.h"

namespace platform {

// The C runtime's heap gives its free blocks back to the system; the result only says whether it could.
void ReleaseFreeMemory() { (void)::_heapmin(); }

}  // namespace platform
