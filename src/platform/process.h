#pragma once

#include <string>

#include "util/error.h"

// Process-wide settings and signals. The platform half lives in process_<platform>.cpp.
namespace util {

// Writing to a socket whose peer left fails with an error instead of ending the process.
void IgnoreBrokenPipe();

// Raises the soft limit on open files to the hard limit, so that many connections fit.
[[nodiscard]] Error RaiseOpenFileLimit();

// Blocks SIGINT and SIGTERM in the calling thread and in every thread started from it afterwards, so
// that only WaitForStopSignal receives them. Call before starting any thread.
void BlockStopSignals();

// Waits until SIGINT or SIGTERM arrives; returns its name.
std::string WaitForStopSignal();

}  // namespace util
