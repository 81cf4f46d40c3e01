#include <chrono>

#include "log/log.h"
#include "task/errors.h"
#include "task/image_files.h"
#include "task/task_manager.h"

namespace task {

TaskManager::TaskManager(WorkspacePtr workspace, unsigned parallelism)
    : workspace_(std::move(workspace)),
      registry_(workspace_),
      thumbnails_(parallelism),
      startedNs_(
          std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
              .count()),
      parallelChan_(parallelism) {
  dispatcher_ = std::thread([this] { ForeverDoCompress(); });
}

TaskManager::~TaskManager() { Shutdown(); }

void TaskManager::SetHooks(Hooks newHooks) { hooks_ = std::move(newHooks); }

void TaskManager::Shutdown() {
  {
    base::MutexLock lock(workersMu_);
    if (stopping_) return;
    stopping_ = true;
  }
  stop_.request_stop();
  dispatcher_.join();
  // No worker starts any more; the running ones end as soon as their tools are ended.
  std::list<Worker> workers;
  {
    base::MutexLock lock(workersMu_);
    workers.swap(workers_);
  }
  for (Worker& worker : workers) worker.Thread.join();
}

bool TaskManager::Stopping() {
  base::MutexLock lock(workersMu_);
  return stopping_;
}

// Woken by each append, and by the stop of a shutdown, which finds Stopping set.
void TaskManager::ForeverDoCompress() {
  const std::stop_token stop = stop_.get_token();
  while (waitingQueue_.WaitForAny(stop) && !Stopping()) {
    JoinEndedWorkers();
    if (!StartNextWorker()) continue;
    // Started before its token is put: with N tokens out, one more worker runs while this waits.
    parallelChan_.Put();
  }
}

bool TaskManager::StartNextWorker() {
  base::MutexLock lock(workersMu_);
  ImagePtr image = waitingQueue_.Pop();
  if (!image || image->Retired()) return false;
  const auto worker = workers_.insert(workers_.end(), Worker{image, {}, false});
  worker->Thread = std::thread([this, worker] {
    DoCompress(worker->Image);
    parallelChan_.Take();
    base::MutexLock ended(workersMu_);
    worker->Ended = true;
  });
  return true;
}

void TaskManager::JoinEndedWorkers() {
  std::list<Worker> ended;
  {
    base::MutexLock lock(workersMu_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      auto next = std::next(it);
      if (it->Ended) ended.splice(ended.end(), workers_, it);
      it = next;
    }
  }
  // Each has only its return left.
  for (Worker& worker : ended) worker.Thread.join();
}

void TaskManager::DoCompress(const ImagePtr& image) {
  logging::Info("[task] compress ... %v", image->Path);
  hooks_.OnCompressStart(image);
  if (base::Error err = image->Compress(stop_.get_token(), &history_)) {
    logging::Info("[task] compress !!! %v %v", image->Path, err);
    const base::Error& reported = err.Is(ErrorCompressLarger) ? ErrorCompressLarger : ErrorCompressFailed;
    hooks_.OnCompressFailedCause(image, reported, err);
    hooks_.OnCompressFailed(image, reported);
    return;
  }
  ReportCompressed(image);
}

// The output can be gone already when the image was restored in the meantime.
void TaskManager::ReportCompressed(const ImagePtr& image) {
  auto [size, err] = FileSize(image->CompressedImagePath());
  if (err) {
    logging::Info("[task] compress !!! %v %v", image->Path, err);
    hooks_.OnCompressFailedCause(image, ErrorCompressFileFailed, err);
    hooks_.OnCompressFailed(image, ErrorCompressFileFailed);
    return;
  }
  logging::Info("[task] compress >>> %v %v", image->Path, size);
  hooks_.OnCompressSuccess(image);
}

}  // namespace task
