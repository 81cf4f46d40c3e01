/*
 * Sets the calling thread to THREAD_PRIORITY_IDLE and ignores a failure.
 */
#include "platform/thread_priority.h"
#include "platform/win32.h"

namespace platform {

void RunThisThreadIdle() { (void)::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_IDLE); }

}  // namespace platform
