#pragma once

#include "util/error.h"

namespace task {

// Makes sure the cache folder and its "backup" and "thumbnail" folders can hold copies of the user's
// photos: missing ones are created with mode 0700. The cache folder must belong to this user (or be a
// shared folder of the system's with the sticky bit, as /tmp is) and must not be open to writes by
// others otherwise; "backup" and "thumbnail" must be real folders of this user's, and are closed to
// everyone else. Once a cache folder passed, it is not checked again; a failure is logged once and
// returned to every caller, and nothing is written through a refused folder. Any thread.
[[nodiscard]] util::Error PrepareCache();

}  // namespace task
