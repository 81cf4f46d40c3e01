#pragma once

#include <list>
#include <semaphore>
#include <stop_token>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "task/hooks.h"
#include "task/image_queue.h"
#include "task/task_image.h"

namespace task {

// The images waiting for compression, in queue order, and those being compressed.
struct Activity {
  std::vector<ImagePtr> Waiting;
  std::vector<ImagePtr> Running;
};

// The engine that compresses what waits in a queue: a thread takes the images in order and compresses
// each on a worker thread of its own, at most N + 1 at once, reporting through the hooks. Any thread may
// call it.
class Dispatcher {
 public:
  // Starts the dispatcher thread on queue, which must outlive it; parallelism is N, the number of workers
  // holding a slot.
  Dispatcher(ImageQueue& queue, unsigned parallelism);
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
  void DoCompress(const ImagePtr& image);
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
  std::stop_source stop_;  // ends the tools of running compressions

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
