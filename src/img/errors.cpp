/*
 * Defines the single error value that the header declares extern.
 */
#include "img/errors.h"

namespace img {

const base::Error ErrorChunkLength = base::Error::New("LEN ERROR");

}  // namespace img
