#include "task/dispatcher.h"

#include "log/log.h"
#include "platform/files.h"
#include "task/errors.h"

namespace task {

Dispatcher::Dispatcher(ImageQueue& queue, unsigned parallelism)
    : queue_(queue), slots_(static_cast<std::ptrdiff_t>(parallelism)) {
  thread_ = std::thread([this] { ForeverDoCompress(); });
}

Dispatcher::~Dispatcher() { Shutdown(); }

void Dispatcher::SetHooks(Hooks newHooks) { hooks_ = std::move(newHooks); }

void Dispatcher::Shutdown() {
  {
    base::MutexLock lock(workersMu_);
    if (stopping_) return;
    stopping_ = true;
  }
  stop_.request_stop();
  thread_.join();
  // No worker starts any more; the running ones end as soon as their tools are ended.
  std::list<Worker> workers;
  {
    base::MutexLock lock(workersMu_);
    workers.swap(workers_);
  }
  for (Worker& worker : workers) worker.Thread.join();
}

bool Dispatcher::Stopping() {
  base::MutexLock lock(workersMu_);
  return stopping_;
}

Activity Dispatcher::CurrentActivity() {
  Activity activity;
  base::MutexLock lock(workersMu_);
  activity.Waiting = queue_.Snapshot();
  for (const Worker& worker : workers_) {
    if (!worker.Ended) activity.Running.push_back(worker.Image);
  }
  return activity;
}

// Woken by each append, and by the stop of a shutdown, which finds Stopping set.
void Dispatcher::ForeverDoCompress() {
  const std::stop_token stop = stop_.get_token();
  while (queue_.WaitForAny(stop) && !Stopping()) {
    JoinEndedWorkers();
    if (!StartNextWorker()) continue;
    // Taken after the worker started: with N slots taken, one more worker runs while this waits.
    slots_.acquire();
  }
}

bool Dispatcher::StartNextWorker() {
  base::MutexLock lock(workersMu_);
  ImagePtr image = queue_.Pop();
  if (!image || image->Retired()) return false;
  const auto worker = workers_.insert(workers_.end(), Worker{image, {}, false});
  worker->Thread = std::thread([this, worker] {
    DoCompress(worker->Image);
    slots_.release();
    base::MutexLock ended(workersMu_);
    worker->Ended = true;
  });
  return true;
}

void Dispatcher::JoinEndedWorkers() {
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

void Dispatcher::DoCompress(const ImagePtr& image) {
  logging::Info("[task] compress ... %v", image->Path);
  hooks_.OnCompressStart(image);
  if (base::Error err = image->Compress(stop_.get_token())) {
    logging::Info("[task] compress !!! %v %v", image->Path, err);
    const Outcome outcome = OutcomeOf(err);
    hooks_.OnCompressFailed(image, outcome.What == Outcome::State::Kept ? ErrorCompressLarger : ErrorCompressFailed,
                            outcome);
    return;
  }
  ReportCompressed(image);
}

// The output can be gone already when the image was restored in the meantime.
void Dispatcher::ReportCompressed(const ImagePtr& image) {
  auto [size, err] = platform::FileSize(image->CompressedImagePath());
  if (err) {
    logging::Info("[task] compress !!! %v %v", image->Path, err);
    hooks_.OnCompressFailed(image, ErrorCompressFileFailed,
                            {Outcome::State::Failed, "the compressed file is gone: " + err.Message()});
    return;
  }
  logging::Info("[task] compress >>> %v %v", image->Path, size);
  hooks_.OnCompressSuccess(image);
}

}  // namespace task
