#pragma once

#include "http/context.h"
#include "task/task_manager.h"

namespace web {

// GET "/queue": the identifiers of the images being compressed and of those waiting, in queue order,
// so a page opened in the middle of a batch shows them: {"running":["3"],"waiting":["4","5"]}.
void Queue(task::TaskManager& manager, http::Context& ctx);

}  // namespace web
