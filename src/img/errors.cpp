/*
 * Builds the shared chunk-length error once, during the program's static initialization.
 */
#include "img/errors.h"

namespace img {

const util::Error ErrorChunkLength = util::Error::New("LEN ERROR");

}  // namespace img
