#pragma once

#include "util/error.h"

// The failures of a compression that reach the front end, as the error text of a failure event. Each is
// one fixed value: compare with Is().
namespace task {

extern const util::Error ErrorCompressFailed;
extern const util::Error ErrorCompressLarger;
extern const util::Error ErrorCompressFileFailed;

// Another process holds the cache folder.
extern const util::Error ErrorCacheInUse;

}  // namespace task
