#pragma once

#include <functional>

#include "base/error.h"
#include "task/task_image.h"

namespace task {

// What the task manager reports about each compression, on the worker's thread, with no lock held.
// Every worker calls OnCompressStart once, then exactly one of the others. Hooks of different workers
// may run at the same time.
struct Hooks {
  std::function<void(const ImagePtr&)> OnCompressStart = [](const ImagePtr&) {};
  std::function<void(const ImagePtr&)> OnCompressSuccess = [](const ImagePtr&) {};
  // The error is ErrorCompressLarger, ErrorCompressFileFailed or ErrorCompressFailed.
  std::function<void(const ImagePtr&, const base::Error&)> OnCompressFailed = [](const ImagePtr&, const base::Error&) {
  };
  // Right before OnCompressFailed, with the same error and the failure as the worker met it (a tool's
  // message, the image changed meanwhile), for a caller that tells it in words.
  std::function<void(const ImagePtr&, const base::Error&, const base::Error&)> OnCompressFailedCause =
      [](const ImagePtr&, const base::Error&, const base::Error&) {};
};

}  // namespace task
