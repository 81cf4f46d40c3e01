#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/mutex.h"

namespace task {

// Threads of their own, in the idle class, that score results for the workers: a worker hands its result
// over and waits, no longer holding a compression slot, while the next image's tools start. At most as
// many results are decoded at once as there are threads, so scoring takes a bounded amount of memory.
// Any thread may call it.
class ScorePool {
 public:
  using Measure = std::function<std::pair<double, base::Error>(const std::string& image, const std::string& result)>;

  // Starts `threads` threads (at least one) that score with measure: ScoreResult, except in tests.
  ScorePool(unsigned threads, Measure measure);
  // Waits for the scores under way.
  ~ScorePool();
  ScorePool(const ScorePool&) = delete;
  ScorePool& operator=(const ScorePool&) = delete;

  // The score of result against image, once a thread of the pool measured it. A stop asked for before a
  // thread took it up ends the wait with ErrorStopped; a measure under way is waited for.
  [[nodiscard]] std::pair<double, base::Error> Score(const std::string& image, const std::string& result,
                                                     std::stop_token stop) EXCLUDES(mu_);

 private:
  struct Job;
  void Serve() EXCLUDES(mu_);

  const Measure measure_;
  base::Mutex mu_;
  std::condition_variable_any jobsCame_;  // or the pool ends
  std::condition_variable_any jobDone_;
  // Jobs live on their callers' stacks: each caller waits until its job is done or taken off this queue.
  std::deque<Job*> waiting_ GUARDED_BY(mu_);
  bool ending_ GUARDED_BY(mu_) = false;
  std::vector<std::thread> threads_;
};

}  // namespace task
