#pragma once

#include "util/error.h"

// The web package's fixed failures, answered to the front end as the error of a refused request. Compare
// with Is().
namespace web {

extern const util::Error errorImageNotFound;
extern const util::Error errorImageNotCompressed;
extern const util::Error errorUnknownImageType;

}  // namespace web
