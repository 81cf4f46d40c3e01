#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "task/image_queue.h"
#include "task/option.h"
#include "task/slot_channel.h"
#include "task/task_image.h"
#include "util/error.h"

namespace task {

using ImagePtr = std::shared_ptr<TaskImage>;
// A list of images that never changes once made, shared by whoever reads it.
using ImageList = std::shared_ptr<const std::vector<ImagePtr>>;

// What the manager reports about each compression, on the worker's thread, with no lock held. Every
// worker calls OnCompressStart once, then exactly one of the others. Hooks of different workers may run
// at the same time.
struct Hooks {
  std::function<void(const ImagePtr&)> OnCompressStart = [](const ImagePtr&) {};
  std::function<void(const ImagePtr&)> OnCompressSuccess = [](const ImagePtr&) {};
  // The error is ErrorCompressLarger, ErrorCompressFileFailed or ErrorCompressFailed.
  std::function<void(const ImagePtr&, const util::Error&)> OnCompressFailed = [](const ImagePtr&,
                                                                                 const util::Error&) {};
};

// The registry of every known image and the engine that compresses them: a dispatcher thread takes
// queued images in order and compresses each on a worker thread of its own, at most N + 1 at once.
// Operations may be called from any thread and run one at a time. Entries naming images are an ID or a
// registered path (the ID is looked up first); entries naming nothing are skipped.
class TaskManager {
 public:
  // Starts the dispatcher. parallelism is N, the number of workers holding a slot.
  explicit TaskManager(unsigned parallelism);
  // Stops the dispatcher and waits for the running workers; images still waiting stay uncompressed.
  ~TaskManager();
  TaskManager(const TaskManager&) = delete;
  TaskManager& operator=(const TaskManager&) = delete;

  // Set once, before the first Compress: workers read them without a lock.
  void SetHooks(Hooks hooks);

  // Registers the image files found under paths; returns the new ones in ascending order of path.
  std::vector<ImagePtr> Include(const std::vector<std::string>& paths);
  // Every registered image, in ascending order of path. The list is made once per state of the
  // registry and shared, so listing a large registry again costs nothing here.
  ImageList Images();
  // The image an entry names, or null.
  ImagePtr GetImage(const std::string& entry);
  // Unregisters each image, puts back its untouched file where it has a backup, deletes its thumbnail.
  void Remove(const std::vector<std::string>& entries);
  // Undoes the compression of each image and cancels its waiting compression.
  void Restore(const std::vector<std::string>& entries);
  // Queues each named image (every registered image for an empty list) with option.
  void Compress(const std::vector<std::string>& entries, const std::shared_ptr<const Option>& option);

 private:
  void ForeverDoCompress();
  void doCompress(const ImagePtr& image);
  void reportCompressed(const ImagePtr& image);
  void startWorker(const ImagePtr& image);

  // Manager's lock held.
  ImagePtr lookup(const std::string& entry) const;
  void unregister(const ImagePtr& image);

  // Lock order: mu, then an image's lock or the queue's lock (never both of the latter).
  std::mutex mu;
  ImageQueue waitingQueue;
  // Guarded by mu. Keys view the images' own ID and Path, which never change while registered.
  std::unordered_map<std::string_view, ImagePtr> id2image;
  std::map<std::string_view, ImagePtr> path2image;
  ImageList listing;  // path2image's images in order; made on demand, dropped when the registry changes

  Hooks hooks;
  SlotChannel parallelChan;

  std::mutex workersMu;
  std::condition_variable workersDone;
  std::size_t runningWorkers = 0;  // guarded by workersMu
  bool stopping = false;           // guarded by workersMu
  std::thread dispatcher;
};

}  // namespace task
