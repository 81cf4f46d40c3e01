#include "task/identifier.h"

#include <atomic>
#include <cstdint>

namespace task {

namespace {
std::atomic<int64_t> _uuid{0};
}  // namespace

std::string NextImageID() { return std::to_string(_uuid.fetch_add(1) + 1); }

}  // namespace task
