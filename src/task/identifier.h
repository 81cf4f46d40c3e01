#pragma once

#include <string>

namespace task {

// The next image identifier of this process: "1", "2", ... in order of the calls, never reused.
// Safe from any thread.
std::string NextImageID();

}  // namespace task
