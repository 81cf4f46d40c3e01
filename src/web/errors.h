#pragma once

#include "base/error.h"

// The web package's fixed failures, answered to the front end as the error of a refused request. Compare
// with Is().
namespace web {

extern const base::Error errorImageNotFound;
extern const base::Error errorImageNotCompressed;
extern const base::Error errorUnknownImageType;

}  // namespace web
