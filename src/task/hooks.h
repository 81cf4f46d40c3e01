#pragma once

#include <functional>

#include "base/error.h"
#include "task/outcome.h"
#include "task/task_image.h"

namespace task {

// What the task manager reports about each compression, on the worker's thread, with no lock held.
// Every worker calls OnCompressStart once, then exactly one of the others. Hooks of different workers
// may run at the same time.
struct Hooks {
  std::function<void(const ImagePtr&)> OnCompressStart = [](const ImagePtr&) {};
  // The image's view holds the result's size and, once measured, its score.
  std::function<void(const ImagePtr&)> OnCompressSuccess = [](const ImagePtr&) {};
  // The error is ErrorCompressLarger (the image was kept as it was, for the reason the outcome gives),
  // ErrorCompressFileFailed or ErrorCompressFailed; the outcome says in words what happened.
  std::function<void(const ImagePtr&, const base::Error&, const Outcome&)> OnCompressFailed =
      [](const ImagePtr&, const base::Error&, const Outcome&) {};
};

}  // namespace task
