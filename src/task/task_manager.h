#pragma once

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "task/history.h"
#include "task/image_files.h"
#include "task/image_queue.h"
#include "task/option.h"
#include "task/registry.h"
#include "task/slot_channel.h"
#include "task/task_image.h"
#include "task/thumbnail_maker.h"
#include "task/workspace.h"
#include "base/error.h"
#include "base/mutex.h"

namespace task {

// A list of images that never changes once made, shared by whoever reads it.
using ImageList = Registry::Listing;

// A list of images with the workspace's change count (ChangeCount) read before the list and before any
// state of its images: reading the same count later means the list and those states are still as they
// were then.
struct CountedImages {
  ImageList Images;
  uint64_t Changes = 0;
};

// What the manager reports about each compression, on the worker's thread, with no lock held. Every
// worker calls OnCompressStart once, then exactly one of the others. Hooks of different workers may run
// at the same time.
struct Hooks {
  std::function<void(const ImagePtr&)> OnCompressStart = [](const ImagePtr&) {};
  std::function<void(const ImagePtr&)> OnCompressSuccess = [](const ImagePtr&) {};
  // The error is ErrorCompressLarger, ErrorCompressFileFailed or ErrorCompressFailed.
  std::function<void(const ImagePtr&, const base::Error&)> OnCompressFailed = [](const ImagePtr&, const base::Error&) {
  };
  // Right before OnCompressFailed, with the same error and the failure as the worker met it (a tool's
  // message, the image changed meanwhile), for a caller that tells it in words.
  std::function<void(const ImagePtr&, const base::Error&, const base::Error&)> OnCompressFailedCause =
      [](const ImagePtr&, const base::Error&, const base::Error&) {};
};

// The image files under paths, each by its real path, as Include finds them; touches nothing.
std::map<std::string, platform::FileInfo> FindImages(const std::vector<std::string>& paths);
// Of the found files, those whose compression in place one of the history's entries says an earlier run
// left standing, as Include takes them up: their sizes become the untouched ones, and the paths are
// returned with the entries to resume.
std::map<std::string, HistoryEntry> TakeUpEarlier(const std::vector<HistoryEntry>& entries,
                                                  std::map<std::string, platform::FileInfo>& found);

// The images waiting for compression, in queue order, and those being compressed.
struct Activity {
  std::vector<ImagePtr> Waiting;
  std::vector<ImagePtr> Running;
};

// A file in the backup folder.
struct BackupFile {
  std::string Name;
  int64_t Size = 0;
};

// What the cache keeps of compressions made in place: the history entries that the image list does
// not show, the backups that no entry names (left by a crash), and the space all backups take.
struct EarlierCompressions {
  std::vector<HistoryEntry> Entries;
  std::vector<BackupFile> Orphans;
  int64_t BackupBytes = 0;
};

// The registry of every known image and the engine that compresses them: a dispatcher thread takes
// queued images in order and compresses each on a worker thread of its own, at most N + 1 at once.
// Operations may be called from any thread at any time; none waits for a compression, except that
// Remove and Restore of an image being compressed wait for that image's compression alone. Entries
// naming images are an ID or a registered path (the ID is looked up first); entries naming nothing are
// skipped.
class TaskManager {
 public:
  // Starts the dispatcher. The images keep their backups and thumbnails in the workspace's cache folder
  // and are compressed with its tools. parallelism is N, the number of workers holding a slot, and the
  // number of thumbnails decoded at once.
  TaskManager(WorkspacePtr workspace, unsigned parallelism);
  // Shuts down.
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
  // The same, with the change count taken before it.
  CountedImages CountedImageList();
  // The image an entry names, or null.
  ImagePtr GetImage(const std::string& entry);
  // The same on a thread that may not wait: nullopt when the manager's lock is held.
  std::optional<ImagePtr> TryGetImage(const std::string& entry);
  // Unregisters each image, puts back its untouched file where it has a backup, deletes its thumbnail.
  void Remove(const std::vector<std::string>& entries);
  // Undoes the compression of each image and cancels its waiting compression. Returns the reasons of
  // the refused restores by image identifier.
  std::map<std::string, std::string> Restore(const std::vector<std::string>& entries);
  // Queues each named image (every registered image for an empty list) with option.
  void Compress(const std::vector<std::string>& entries, const std::shared_ptr<const Option>& option);
  // What waits and what runs now.
  Activity CurrentActivity();
  // The image's thumbnail path (see ThumbnailMaker).
  ThumbnailMaker::Result Thumbnail(const ImagePtr& image) { return thumbnails_.PathOf(image); }

  // Takes the cache folder for this process (History::Lock) and reads the history of its compressions in
  // place (History::Open). Called once, at start-up. A cache folder refused as unsafe, or a journal that
  // cannot be used, is logged, and compressions in place are then refused; the error returned is the
  // lock's, and the process must not go on with it.
  [[nodiscard]] base::Error OpenHistory();
  // Says who holds the cache folder, for a zorv that its lock refuses (see History::SayHolder).
  [[nodiscard]] base::Error SayHolder(std::string_view who) { return history_.SayHolder(who); }
  EarlierCompressions Earlier();
  // Puts each named entry's untouched image back, while the file at its output is still the one the
  // compression left and nothing else stands where the image goes. With force, a file that stands there
  // is itself kept as a backup, with an entry of its own, before it is replaced. Returns the reasons of
  // the refused ones by backup name.
  std::map<std::string, std::string> RestoreEarlier(const std::vector<std::string>& backups, bool force = false);
  // Drops each named entry and deletes its backup, or deletes a backup that no entry names. Returns the
  // reasons of the refused ones by backup name.
  std::map<std::string, std::string> ForgetEarlier(const std::vector<std::string>& backups);

  // Stops the dispatcher, ends the tools of running compressions and waits until their workers have
  // rolled them back and reported. Images still waiting stay uncompressed. Later calls do nothing.
  void Shutdown();

 private:
  void ForeverDoCompress();
  void DoCompress(const ImagePtr& image);
  void ReportCompressed(const ImagePtr& image);
  // Takes the front waiting image and starts its worker; false when none is to be compressed.
  bool StartNextWorker() EXCLUDES(workersMu_);
  void JoinEndedWorkers() EXCLUDES(workersMu_);
  bool Stopping() EXCLUDES(workersMu_);

  // The images that entries name, each once, in the order given; every registered image for none.
  std::vector<ImagePtr> Targets(const std::vector<std::string>& entries, bool allWhenEmpty) EXCLUDES(mu_);
  std::string RestoreOneEarlier(const std::string& backup, bool force);
  // Keeps the file at path as a backup with a history entry of its own, whose output is the file that
  // `replacement` is about to place there; for a forced restore.
  base::Error KeepBeforeReplacing(const std::string& path, const ScratchCopy& replacement);
  std::string ForgetOneEarlier(const std::string& backup);
  // The image registered at the entry's path that holds the entry's backup, or null.
  ImagePtr HolderOfBackup(const HistoryEntry& entry) EXCLUDES(mu_);
  // Whether a file without an entry in the backup folder may belong to an image in the list, for which
  // a compression may be taking it right now.
  std::function<bool(const std::string&)> ListedBackups();

  // Lock order: mu_, then an image's lock or the queue's lock (never both of the latter); workersMu_
  // (never with mu_), then the queue's lock.
  const WorkspacePtr workspace_;
  base::Mutex mu_;
  Registry registry_ GUARDED_BY(mu_);
  ImageQueue waitingQueue_;
  ThumbnailMaker thumbnails_;

  History history_;
  base::Mutex earlierMu_;    // one restore or forget of history entries at a time
  const int64_t startedNs_;  // files of ours older than this were left by an earlier process

  Hooks hooks_;
  SlotChannel parallelChan_;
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
  std::thread dispatcher_;
};

}  // namespace task
