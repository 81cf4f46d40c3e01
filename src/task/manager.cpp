/*
 * Concurrent first calls still build one manager, since a function-local static initializes once.
 */
#include "task/manager.h"

#include "platform/processors.h"

namespace task {

TaskManager& Manager() {
  static TaskManager* const kManager = std::make_unique<TaskManager>(platform::AvailableProcessors()).release();
  return *kManager;
}

}  // namespace task
