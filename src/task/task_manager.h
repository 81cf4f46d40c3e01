#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/mutex.h"
#include "store/backup.h"
#include "store/journal_entry.h"
#include "task/dispatcher.h"
#include "task/hooks.h"
#include "task/image_queue.h"
#include "task/option.h"
#include "task/registry.h"
#include "task/task_image.h"
#include "task/thumbnail_maker.h"
#include "task/workspace.h"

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

// What the cache keeps of compressions made in place: the journal's entries that the image list does
// not show, the backups that no entry names (left by a crash), and the space the backups take.
struct JournaledCompressions {
  std::vector<store::JournalEntry> Entries;
  std::vector<store::BackupFile> Orphans;
  int64_t BackupBytes = 0;
  // Of BackupBytes, what the backups of images in the list take: what DropOriginals of them frees.
  int64_t ListedBackupBytes = 0;
};

// Why each of the named entries was refused, by the name it was asked for.
using Refusals = std::map<std::string, base::Error>;

// The registry of every known image and the compressions it asks of its dispatcher. Operations may be
// called from any thread at any time; none waits for a compression, except that Remove and Restore of
// an image being compressed wait for that image's compression alone. Entries naming images are an ID or
// a registered path (the ID is looked up first); entries naming nothing are skipped.
class TaskManager {
 public:
  // Starts the dispatcher. The images keep their files in the workspace's cache folder and are
  // compressed with its tools. parallelism is N, the number of workers holding a slot, and the number of
  // thumbnails decoded at once.
  TaskManager(WorkspacePtr workspace, unsigned parallelism);
  TaskManager(const TaskManager&) = delete;
  TaskManager& operator=(const TaskManager&) = delete;

  // Set once, before the first Compress: workers read them without a lock.
  void SetHooks(Hooks hooks) { dispatcher_.SetHooks(std::move(hooks)); }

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
  // Undoes the compression of each image and cancels its waiting compression. Returns the refused
  // restores by image identifier.
  Refusals Restore(const std::vector<std::string>& entries);
  // Keeps the standing results of the named images compressed in place for good, dropping their backups
  // (TaskImage::DropOriginal). Returns the bytes freed and the refused ones by image identifier.
  std::pair<int64_t, Refusals> DropOriginals(const std::vector<std::string>& entries);
  // Queues each named image (every registered image for an empty list) with option.
  void Compress(const std::vector<std::string>& entries, const std::shared_ptr<const Option>& option);
  // What waits and what runs now.
  Activity CurrentActivity() { return dispatcher_.CurrentActivity(); }
  // The image's thumbnail path (see ThumbnailMaker).
  ThumbnailMaker::Result Thumbnail(const ImagePtr& image) { return thumbnails_.PathOf(image); }

  // Takes the cache folder and reads its journal (store::UndoStore::Open). Called once, at start-up.
  [[nodiscard]] base::Error OpenJournal() { return workspace_->Store.Open(); }
  // Says who holds the cache folder, for a zorv that its lock refuses.
  [[nodiscard]] base::Error SayHolder(std::string_view who) { return workspace_->Store.SayHolder(who); }
  JournaledCompressions Journaled();
  // Puts each named entry's untouched image back (store::UndoStore::Restore); an entry whose image is in
  // the list goes through the image. Returns the refused ones by backup name.
  Refusals RestoreJournaled(const std::vector<std::string>& backups, bool force = false);
  // Drops each named entry and deletes its backup, or deletes a backup that no entry names. Returns the
  // refused ones by backup name.
  Refusals ForgetJournaled(const std::vector<std::string>& backups);

  // Stops the dispatcher (see Dispatcher::Shutdown).
  void Shutdown() { dispatcher_.Shutdown(); }

 private:
  // The images that entries name, each once, in the order given; every registered image for none.
  std::vector<ImagePtr> Targets(const std::vector<std::string>& entries, bool allWhenEmpty) EXCLUDES(mu_);
  base::Error RestoreOneJournaled(const std::string& backup, bool force) EXCLUDES(journalMu_);
  base::Error ForgetOneJournaled(const std::string& backup) EXCLUDES(journalMu_);
  // The image registered at the entry's path that holds the entry's backup, or null.
  ImagePtr HolderOfBackup(const store::JournalEntry& entry) EXCLUDES(mu_);
  // Whether a file without an entry in the backup folder may belong to an image in the list, for which
  // a compression may be taking it right now.
  std::function<bool(const std::string&)> ListedBackups();

  // Lock order: mu_, then an image's lock or the queue's lock (never both of the latter).
  const WorkspacePtr workspace_;
  base::Mutex mu_;
  Registry registry_ GUARDED_BY(mu_);
  ImageQueue waitingQueue_;
  ThumbnailMaker thumbnails_;
  base::Mutex journalMu_;  // one restore or forget of journal entries at a time
  // Last, so that its workers end before anything they use goes.
  Dispatcher dispatcher_;
};

}  // namespace task
