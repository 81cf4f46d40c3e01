#pragma once

#include <functional>
#include <future>
#include <semaphore>
#include <string>
#include <unordered_map>
#include <utility>

#include "task/task_image.h"
#include "base/error.h"
#include "base/mutex.h"

namespace task {

// Makes images' thumbnails on the threads that ask for them. At most `parallelism` decode at once, so a
// page asking for two hundred thumbnails does not decode two hundred photos side by side; concurrent
// requests for one image share one decode and its result. Any thread may call it.
class ThumbnailMaker {
 public:
  using Result = std::pair<std::string, base::Error>;
  using Make = std::function<Result(TaskImage&)>;

  // make is what one request that finds no thumbnail does: TaskImage::ThumbnailImagePath, except in tests.
  explicit ThumbnailMaker(unsigned parallelism, Make make = &TaskImage::ThumbnailImagePath)
      : decoders_(parallelism), make_(std::move(make)) {}

  // The image's thumbnail path as TaskImage::ThumbnailImagePath gives it; a cached one at once.
  [[nodiscard]] Result PathOf(const ImagePtr& image);

 private:
  Result Produce(const ImagePtr& image);

  std::counting_semaphore<> decoders_;
  const Make make_;
  base::Mutex mu_;
  // The decodes under way, by image. An entry lives only while its maker holds the image.
  std::unordered_map<const TaskImage*, std::shared_future<Result>> inFlight_ GUARDED_BY(mu_);
};

}  // namespace task
