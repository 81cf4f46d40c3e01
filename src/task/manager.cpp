#include "task/manager.h"

#include "platform/processors.h"

namespace task {

TaskManager& Manager() {
  static TaskManager* const manager = std::make_unique<TaskManager>(platform::AvailableProcessors()).release();
  return *manager;
}

}  // namespace task
