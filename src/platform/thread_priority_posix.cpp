/*
 * Asks for the SCHED_IDLE policy for the calling thread and ignores a refusal.
 */
#include <pthread.h>
#include <sched.h>

#include "platform/thread_priority.h"

namespace platform {

void RunThisThreadIdle() {
  const sched_param idle{};
  (void)::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &idle);
}

}  // namespace platform
