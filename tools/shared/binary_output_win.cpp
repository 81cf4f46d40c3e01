/*
 * Switches the C runtime's descriptor for stdout to binary mode.
 */
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "shared/binary_output.h"

namespace tools {

void BinaryStandardOutput() { ::_setmode(::_fileno(stdout), _O_BINARY); }

}  // namespace tools
