#pragma once

#include <memory>

#include "img/compress.h"
#include "task/cache_folder.h"

namespace task {

// What a task manager and its images share for their whole life: the cache folder and the tools. Made
// once, never changed but for the cache folder's own guarded state; any thread.
struct Workspace {
  Workspace(std::string cacheDir, img::Tools tools) : Cache(std::move(cacheDir)), Tools(std::move(tools)) {}

  CacheFolder Cache;
  const img::Tools Tools;
};

using WorkspacePtr = std::shared_ptr<const Workspace>;

}  // namespace task
