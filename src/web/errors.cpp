/*
 * Defines the shared error values once, so that every user compares against the same objects.
 */
#include "web/errors.h"

namespace web {

const util::Error errorImageNotFound = util::Error::New("image not found");
const util::Error errorImageNotCompressed = util::Error::New("image not compressed");
const util::Error errorUnknownImageType = util::Error::New("unknown image type");

}  // namespace web
