#pragma once

#include "base/error.h"

// The img package's fixed failures. Compare with Is().
namespace img {

// "LEN ERROR": a PNG chunk runs past the end of the bytes it was read from.
extern const base::Error ErrorChunkLength;

}  // namespace img
