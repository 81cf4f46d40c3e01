#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

#include "base/error.h"
#include "base/mutex.h"
#include "store/journal_entry.h"
#include "store/replacement.h"
#include "task/option.h"
#include "task/outcome.h"
#include "task/workspace.h"

namespace task {

class TaskImage;
using ImagePtr = std::shared_ptr<TaskImage>;

// A new record for the image file at path, numbered `number`, keeping its files in the workspace.
ImagePtr NewTaskImage(WorkspacePtr workspace, uint64_t number, std::string path, int64_t size);

// One registered image file: its identity, its compression state and option, and its thumbnail; its
// files are the workspace's undo store's to write. Shared by the registry that owns it, the waiting
// queue, workers and request handlers; any thread may call it.
//
// The image's lock is only ever held for moments. A compression or a restore marks the image busy while
// its tools and copies run; the operations that rewrite the image's files (Compress, Restore, Retire)
// wait for that, and nothing else does. Readers get the untouched content at all times: the image file
// itself is replaced by one rename, under the lock, when a compression commits or a restore puts it back.
class TaskImage {
  struct Key {
    explicit Key() = default;
  };

 public:
  TaskImage(Key, WorkspacePtr workspace, uint64_t number, std::string path, int64_t size);
  TaskImage(const TaskImage&) = delete;
  TaskImage& operator=(const TaskImage&) = delete;

  // Set at creation, never changed.
  const std::string Path;
  const int64_t OriginalSize;
  // The decimal identifier: "1" for the first image a registry numbered, never reused by it.
  std::string ID() const { return std::to_string(number_); }
  uint64_t Number() const { return number_; }

  // What the image shows of its compression as the last operation left it. A view is never changed once
  // published, so everything in it belongs together.
  struct View {
    bool IsCompressed = false;
    int64_t CompressedSize = 0;   // of the standing result; of one not kept, its measured size, or 0
    std::string OutputPath;       // of the standing result, where it is not Path
    std::optional<double> Score;  // of the standing result, once measured
    bool Undoable = false;        // the standing result can be undone: its original was not dropped
    Outcome Last;                 // how the last compression ended, in words
  };
  // The current view, read without the lock.
  std::shared_ptr<const View> Snapshot() const;
  // A number that changes with every new view: a reader that saw the same number saw the same view.
  uint64_t Version() const { return version_.load(std::memory_order_acquire); }

  // Where the untouched image can be read: the backup of an image compressed in place, else Path.
  std::string OriginalImagePath() const;
  // What open(OriginalImagePath()) gives, opened again when a commit or restore moved the untouched
  // image meanwhile, so that what is opened is never the compressed file. open runs without the lock.
  template <class Opener>
  auto OpenOriginal(Opener open) const -> decltype(open(std::string()));
  // The same on a thread that may not wait: nullopt, with nothing left open, when the image's lock is held
  // or the untouched image moved while it was opened.
  template <class Opener>
  auto TryOpenOriginal(Opener open) const -> std::optional<decltype(open(std::string()))>;
  // The committed output, or "" while not compressed.
  std::string CompressedImagePath() const;
  // The same without waiting: nullopt when the image's lock is held.
  std::optional<std::string> TryCompressedImagePath() const;
  // The option for the next compression. A committed compression keeps the option it was made with.
  void SetOption(std::shared_ptr<const Option> option);
  // True once the image was retired from the registry.
  bool Retired() const;
  // The name of the backup that holds the untouched image while a compression in place stands, else "".
  std::string HeldBackup() const;

  // How a compression ended: its error (none on success) and the outcome in words.
  struct CompressResult {
    base::Error Err;
    Outcome Ended;
  };
  // Measures a result that passed every other check, with the image busy and no lock held: its score
  // against the untouched image at `image`, nullopt for none (the result stands without one), or the
  // error that ends the compression.
  using Scorer =
      std::function<std::pair<std::optional<double>, base::Error>(const std::string& image, const std::string& result)>;
  // Compresses the image with the option it was queued with, scoring the result with score when one is
  // given. A stop request ends the tool under way; the compression then fails and is rolled back. A
  // result that is not smaller is rolled back with ErrorCompressLarger, one that scores under the option's
  // floor with ErrorVisiblyWorse.
  CompressResult Compress(std::stop_token stop = {}, const Scorer& score = {});
  // Undoes a committed compression (see store::PendingRestore): a file that zorv did not leave where the
  // untouched image goes back is never replaced, and the image then stays compressed.
  base::Error Restore();
  // Keeps the standing result of a compression in place for good: its backup and journal entry are
  // dropped, so the space they took is free and the original is gone. The size freed, or the error;
  // ErrorNothingToDrop when no backup holds the original.
  [[nodiscard]] std::pair<int64_t, base::Error> DropOriginal();
  // Readies the image for leaving the registry: puts the untouched file back where a backup exists,
  // deletes the thumbnail, and refuses compressions from then on. The error is the restore's; a backup
  // that could not be put back stays, with its journal entry, for a restore from the journal.
  base::Error Retire();
  // Takes up a compression in place that an earlier run committed and the journal still holds: the image
  // shows as compressed, its backup as its original. Only for a record that was never queued.
  void Resume(const store::JournalEntry& entry);
  // The path of a PNG thumbnail of the untouched image, made on the first call and cached. When only
  // writing the file failed, its path comes with the error.
  [[nodiscard]] std::pair<std::string, base::Error> ThumbnailImagePath();
  // The cached thumbnail's path, or "" when none was made yet. Never decodes.
  std::string CachedThumbnailPath() const;
  // The same without waiting: nullopt when the image's lock is held.
  std::optional<std::string> TryCachedThumbnailPath() const;

 private:
  friend class TaskImagePeer;  // tests
  friend ImagePtr NewTaskImage(WorkspacePtr workspace, uint64_t number, std::string path, int64_t size);

  // Where the untouched image lies now, and how often it moved before.
  struct Source {
    std::string Path;
    uint32_t Generation;
  };
  Source OriginalSource() const;
  bool MovedSince(uint32_t generation) const;
  // The same without waiting: nullopt when the lock is held.
  std::optional<Source> TryOriginalSource() const;
  std::optional<bool> TryMovedSince(uint32_t generation) const;
  Source OriginalSourceLocked() const REQUIRES(mu_);
  std::string CompressedImagePathLocked() const REQUIRES(mu_);
  // Reads of the untouched image that found it moved are made again this many times at most.
  static constexpr int kReadAttempts = 3;

  // What a compression under the option writes; no lock needed.
  store::ReplacementPlan PlanFor(const std::shared_ptr<const Option>& option) const;
  std::string ThumbnailPath() const;

  bool Compressed() const REQUIRES(mu_);
  // Publishes view as the image's, counted in the workspace's Changes.
  void Publish(View view) REQUIRES(mu_);
  // Waits, letting the lock go, while a compression or restore works on the files.
  void WaitUntilIdle(base::UniqueMutexLock& lock) const REQUIRES(mu_);
  void SetBusy(bool busy) REQUIRES(mu_);
  struct Attempt;
  // The tools' part of a compression, with the image busy and its lock let go: the files are begun, the
  // compressor run and its output measured.
  base::Error RunTools(Attempt& attempt, std::stop_token stop) const EXCLUDES(mu_);
  // The result's score, held to the option's floor; no lock held either.
  base::Error Appraise(Attempt& attempt, const Scorer& score) const EXCLUDES(mu_);
  base::Error Commit(Attempt& attempt) REQUIRES(mu_);
  // Undoes the committed compression: the backup is copied with the image busy and its lock let go, and
  // put in place under the lock. Retiring marks the image retired first and leaves an output in another
  // folder where it is.
  enum class Undoing { Restore, Retire };
  base::Error Undo(Undoing why) EXCLUDES(mu_);

  const WorkspacePtr workspace_;
  const uint64_t number_;
  // Lock order: the task manager's lock, then this one; never together with the waiting queue's.
  mutable base::Mutex mu_;
  // Signalled when the image stops being busy.
  mutable std::condition_variable_any idle_;
  // the last queueing's, or the committed compression's
  std::shared_ptr<const Option> option_ GUARDED_BY(mu_);
  // What undoes the committed compression: its journal entry (without a backup for an output elsewhere).
  std::optional<store::JournalEntry> undo_ GUARDED_BY(mu_);
  // counts the moves of the untouched content (commits in place, restores)
  uint32_t generation_ GUARDED_BY(mu_) = 0;
  bool hasThumbnail_ GUARDED_BY(mu_) = false;  // the thumbnail file was written
  bool retired_ GUARDED_BY(mu_) = false;
  // Set while a compression or restore works on the files with the lock let go.
  bool busy_ GUARDED_BY(mu_) = false;
  // Written under the lock by Publish, read by Snapshot without it.
  std::atomic<std::shared_ptr<const View>> view_{std::make_shared<const View>()};
  std::atomic<uint64_t> version_{0};
};

template <class Opener>
auto TaskImage::OpenOriginal(Opener open) const -> decltype(open(std::string())) {
  for (int attempt = 1;; ++attempt) {
    const Source source = OriginalSource();
    auto opened = open(source.Path);
    if (attempt == kReadAttempts || !MovedSince(source.Generation)) return opened;
  }
}

template <class Opener>
auto TaskImage::TryOpenOriginal(Opener open) const -> std::optional<decltype(open(std::string()))> {
  const std::optional<Source> source = TryOriginalSource();
  if (!source) return std::nullopt;
  auto opened = open(source->Path);
  // Moved, or not known: whoever may wait reads it again.
  if (TryMovedSince(source->Generation).value_or(true)) return std::nullopt;
  return opened;
}

}  // namespace task
