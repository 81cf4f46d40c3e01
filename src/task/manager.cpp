#include "task/manager.h"

#include "task/processors.h"

namespace task {

TaskManager& Manager() {
  static TaskManager* const manager = std::make_unique<TaskManager>(AvailableProcessors()).release();
  return *manager;
}

}  // namespace task
