#include "task/dispatcher.h"

#include <algorithm>
#include <utility>

#include "log/log.h"
#include "platform/files.h"
#include "task/errors.h"

namespace task {

namespace {

// A scorer holds two decoded pictures and what it measures them with, some 130 MB for a 9-megapixel
// photo. A quarter as many scorers as slots keep up with the tools all the same: a score costs about a
// sixth of an image's tools (on real photos, 0.45 s against 2.7 s of processor time).
unsigned ScorersFor(unsigned parallelism) { return std::max(parallelism / 4, 1u); }

}  // namespace

// A worker's compression slot, given back once: when its tools are done, or when it ends.
class Dispatcher::SlotLease {
 public:
  explicit SlotLease(std::counting_semaphore<>& slots) : slots_(slots) {}
  ~SlotLease() { Release(); }
  SlotLease(const SlotLease&) = delete;
  SlotLease& operator=(const SlotLease&) = delete;
  void Release() {
    if (std::exchange(held_, false)) slots_.release();
  }

 private:
  std::counting_semaphore<>& slots_;
  bool held_ = true;
};

Dispatcher::Dispatcher(ImageQueue& queue, unsigned parallelism, ScorePool::Measure measure)
    : queue_(queue),
      slots_(static_cast<std::ptrdiff_t>(parallelism)),
      room_(static_cast<std::ptrdiff_t>(parallelism + 1 + 2 * ScorersFor(parallelism))),
      scores_(ScorersFor(parallelism), std::move(measure)) {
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
    room_.acquire();
    if (!StartNextWorker()) {
      room_.release();
      continue;
    }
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
    {
      SlotLease slot(slots_);
      DoCompress(worker->Image, slot);
    }
    room_.release();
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

void Dispatcher::DoCompress(const ImagePtr& image, SlotLease& slot) {
  logging::Info("[task] compress ... %v", image->Path);
  hooks_.OnCompressStart(image);
  const TaskImage::CompressResult result = image->Compress(stop_.get_token(), ScorerFor(image, slot));
  if (result.Err) {
    logging::Info("[task] compress !!! %v %v", image->Path, result.Err);
    const bool kept = result.Ended.What == Outcome::State::Kept;
    hooks_.OnCompressFailed(image, kept ? ErrorCompressLarger : ErrorCompressFailed, result.Ended);
    return;
  }
  ReportCompressed(image);
}

// A result that cannot be scored (a picture too small for the measure, one too big to decode) stands
// without a score, as it did before scores were measured.
TaskImage::Scorer Dispatcher::ScorerFor(const ImagePtr& image, SlotLease& slot) {
  return [this, image, &slot](const std::string& original,
                              const std::string& result) -> std::pair<std::optional<double>, base::Error> {
    slot.Release();
    auto [score, err] = scores_.Score(original, result, stop_.get_token());
    if (err.Is(ErrorStopped)) return {std::nullopt, err};
    if (err) {
      logging::Info("[task] score !!! %v %v", image->Path, err);
      return {std::nullopt, {}};
    }
    logging::Debug("[task] score %v %v", image->Path, score);
    return {score, {}};
  };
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
