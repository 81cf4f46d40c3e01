#pragma once

namespace platform {

// Moves the calling thread to the idle class for good: it runs only on processor time nothing at normal
// priority wants. There is no way back without privileges, so only a thread of its own asks for it. A
// thread that stays at its priority works all the same.
void RunThisThreadIdle();

}  // namespace platform
