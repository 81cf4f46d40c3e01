/*
 * Defines the one instance of each error that the header declares extern.
 */
#include "web/errors.h"

namespace web {

const base::Error errorImageNotFound = base::Error::New("image not found");
const base::Error errorImageNotCompressed = base::Error::New("image not compressed");
const base::Error errorUnknownImageType = base::Error::New("unknown image type");

}  // namespace web
