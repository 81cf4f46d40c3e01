/*
 * Passes jobs from waiting callers to pool threads and answers back, all under mu_. Score queues a
 * pointer to a job on its own stack and sleeps; Serve takes the front job, measures it with the
 * lock let go, then stores the answer and wakes the callers.
 */
#include "task/score_pool.h"

#include <algorithm>

#include "platform/memory.h"
#include "platform/thread_priority.h"
#include "task/errors.h"

namespace task {

struct ScorePool::Job {
  const std::string& Image;
  const std::string& Result;
  bool Taken = false;
  bool Done = false;
  std::pair<double, base::Error> Answer;
};

ScorePool::ScorePool(unsigned threads, Measure measure) : measure_(std::move(measure)) {
  // threads_ is the last member declared, so everything Serve uses exists before a thread starts.
  for (unsigned i = 0; i < std::max(threads, 1u); ++i) threads_.emplace_back([this] { Serve(); });
}

ScorePool::~ScorePool() {
  {
    base::MutexLock lock(mu_);
    ending_ = true;
  }
  jobsCame_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

std::pair<double, base::Error> ScorePool::Score(const std::string& image, const std::string& result,
                                                std::stop_token stop) {
  Job job{.Image = image, .Result = result, .Answer = {}};
  base::UniqueMutexLock lock(mu_);
  waiting_.push_back(&job);
  jobsCame_.notify_one();
  if (!lock.WaitUnlessStopped(jobDone_, std::move(stop), [&job] { return job.Taken; })) {
    // The lock is held and the job untaken, so no thread can reach it once its pointer is gone.
    std::erase(waiting_, &job);
    return {0, ErrorStopped};
  }
  while (!job.Done) lock.Wait(jobDone_);
  return std::move(job.Answer);
}

void ScorePool::Serve() {
  platform::RunThisThreadIdle();
  base::UniqueMutexLock lock(mu_);
  for (;;) {
    while (waiting_.empty() && !ending_) lock.Wait(jobsCame_);
    // Checked on the queue, not on ending_: jobs still queued at the end are measured first.
    if (waiting_.empty()) return;
    Job& job = *waiting_.front();
    waiting_.pop_front();
    job.Taken = true;
    jobDone_.notify_all();
    lock.Unlock();
    std::pair<double, base::Error> answer = measure_(job.Image, job.Result);
    // Two decoded pictures were just freed: without this, every scorer's arena keeps their pages.
    platform::ReleaseFreeMemory();
    lock.Lock();
    job.Answer = std::move(answer);
    job.Done = true;
    // Once the lock is let go the caller may return and its job vanish, so nothing touches job
    // after this.
    jobDone_.notify_all();
  }
}

}  // namespace task
