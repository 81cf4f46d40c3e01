#pragma once

#include <list>
#include <semaphore>
#include <stop_token>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "task/hooks.h"
#include "task/image_queue.h"
#include "task/result_score.h"
#include "task/score_pool.h"
#include "task/task_image.h"

namespace task {

// The images waiting for compression, in queue order, and those being compressed.
struct Activity {
  std::vector<ImagePtr> Waiting;
  std::vector<ImagePtr> Running;
};

// The engine that compresses what waits in a queue: a thread takes the images in order and compresses
// each on a worker thread of its own, reporting through the hooks. At most N + 1 workers run their tools
// at once; a worker whose tools are done lets its slot go to the next image while its result is scored
// (in the idle class, by the score pool) and kept or rolled back. Any thread may call it.
class Dispatcher {
 public:
  // Starts the dispatcher thread on queue, which must outlive it; parallelism is N, the number of workers
  // holding a slot. Results are scored with measure.
  Dispatcher(ImageQueue& queue, unsigned parallelism, ScorePool::Measure measure = &ScoreResult);
  // Shuts down.
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // Set once, before the first image is queued: workers read them without a lock.
  void SetHooks(Hooks hooks);
  // What waits and what runs now, each image in exactly one place.
  Activity CurrentActivity() EXCLUDES(workersMu_);
  // Stops the dispatcher, ends the tools of running compressions and waits until their workers have
  // rolled them back and reported. Images still waiting stay uncompressed. Later calls do nothing.
  void Shutdown() EXCLUDES(workersMu_);

 private:
  void ForeverDoCompress();
  class SlotLease;
  void DoCompress(const ImagePtr& image, SlotLease& slot);
  // The result's score for TaskImage::Compress, measured once the slot is let go.
  TaskImage::Scorer ScorerFor(const ImagePtr& image, SlotLease& slot);
  void ReportCompressed(const ImagePtr& image);
  // Takes the front waiting image and starts its worker; false when none is to be compressed.
  bool StartNextWorker() EXCLUDES(workersMu_);
  void JoinEndedWorkers() EXCLUDES(workersMu_);
  bool Stopping() EXCLUDES(workersMu_);

  ImageQueue& queue_;
  Hooks hooks_;
  // A slot per running worker, taken by the dispatcher after it started one: with N taken, one more runs
  // while the dispatcher waits for a slot.
  std::counting_semaphore<> slots_;
  // Room for the workers alive, with their slot or waiting for their score: the dispatcher starts no more
  // while as many wait for the score pool as it can take at once, bounding the threads.
  std::counting_semaphore<> room_;
  std::stop_source stop_;  // ends the tools and score waits of running compressions
  ScorePool scores_;

  struct Worker {
    ImagePtr Image;
    std::thread Thread;
    bool Ended = false;
  };
  // Taken before the queue's lock: an image leaves the queue and joins the workers in one step under it,
  // so that CurrentActivity sees each image in exactly one place.
  base::Mutex workersMu_;
  std::list<Worker> workers_ GUARDED_BY(workersMu_);  // ended ones are joined by the dispatcher
  bool stopping_ GUARDED_BY(workersMu_) = false;
  std::thread thread_;
};

}  // namespace task
