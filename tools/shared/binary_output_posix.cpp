#include "shared/binary_output.h"

namespace tools {

// POSIX streams never translate line ends.
void BinaryStandardOutput() {}

}  // namespace tools
