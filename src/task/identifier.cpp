/*
 * Numbers images from one atomic counter; fetch_add returns the value before the increment, hence
 * the added one.
 */
#include "task/identifier.h"

#include <atomic>

namespace task {

namespace {
std::atomic<uint64_t> uuid{0};
}  // namespace

uint64_t NextImageNumber() { return uuid.fetch_add(1) + 1; }

}  // namespace task
