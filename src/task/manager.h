#pragma once

#include "task/task_manager.h"

namespace task {

// The process's task manager: built with one slot per available processor, its dispatcher started, on
// the first call. Never destroyed, since workers may still run when the process ends.
TaskManager& Manager();

}  // namespace task
