#include <chrono>

#include "log/log.h"
#include "task/errors.h"
#include "task/image_files.h"
#include "task/task_manager.h"

namespace task {

namespace {

// The dispatcher is woken by each append; the poll only bounds how long a stop request waits.
constexpr std::chrono::milliseconds kPollInterval{100};

}  // namespace

TaskManager::TaskManager(unsigned parallelism) : parallelChan(parallelism) {
  dispatcher = std::thread([this] { ForeverDoCompress(); });
}

TaskManager::~TaskManager() {
  {
    std::scoped_lock lock(workersMu);
    stopping = true;
  }
  dispatcher.join();
  std::unique_lock lock(workersMu);
  workersDone.wait(lock, [this] { return runningWorkers == 0; });
}

void TaskManager::SetHooks(Hooks newHooks) { hooks = std::move(newHooks); }

void TaskManager::ForeverDoCompress() {
  for (;;) {
    {
      std::scoped_lock lock(workersMu);
      if (stopping) return;
    }
    ImagePtr image = waitingQueue.WaitPop(kPollInterval);
    if (!image) continue;
    startWorker(image);
    // Started before its token is put: with N tokens out, one more worker runs while this waits.
    parallelChan.Put();
  }
}

void TaskManager::startWorker(const ImagePtr& image) {
  {
    std::scoped_lock lock(workersMu);
    ++runningWorkers;
  }
  std::thread([this, image] {
    doCompress(image);
    parallelChan.Take();
    std::scoped_lock lock(workersMu);
    --runningWorkers;
    workersDone.notify_all();
  }).detach();
}

void TaskManager::doCompress(const ImagePtr& image) {
  logging::Info("[task] compress ... %v", image->Path);
  hooks.OnCompressStart(image);
  if (util::Error err = image->Compress()) {
    logging::Info("[task] compress !!! %v %v", image->Path, err);
    hooks.OnCompressFailed(image, err.Is(ErrorCompressLarger) ? ErrorCompressLarger : ErrorCompressFailed);
    return;
  }
  reportCompressed(image);
}

// The output can be gone already when the image was restored in the meantime.
void TaskManager::reportCompressed(const ImagePtr& image) {
  std::string output;
  {
    const auto lock = image->Lock();
    output = image->CompressedImagePath();
  }
  auto [size, err] = FileSize(output);
  if (err) {
    logging::Info("[task] compress !!! %v %v", image->Path, err);
    hooks.OnCompressFailed(image, ErrorCompressFileFailed);
    return;
  }
  logging::Info("[task] compress >>> %v %v", image->Path, size);
  hooks.OnCompressSuccess(image);
}

}  // namespace task
