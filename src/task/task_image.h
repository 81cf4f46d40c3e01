#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "task/option.h"
#include "util/error.h"

namespace task {

class TaskImage;
std::shared_ptr<TaskImage> NewTaskImage(std::string path, int64_t size);

// One registered image file: its identity, its compression state, its backup and its thumbnail. Shared
// by the registry that owns it, the waiting queue, workers and request handlers; any thread may call it.
class TaskImage {
  struct Key {
    explicit Key() = default;
  };

 public:
  TaskImage(Key, std::string id, std::string path, int64_t size);
  TaskImage(const TaskImage&) = delete;
  TaskImage& operator=(const TaskImage&) = delete;

  // Set at creation, never changed: read without the lock.
  const std::string ID;
  const std::string Path;
  const int64_t OriginalSize;

  // The image's lock. Hold it to call the methods marked "lock held" below.
  [[nodiscard]] std::unique_lock<std::mutex> Lock() const { return std::unique_lock(mu); }

  // The compression state as the last locked operation left it, read without waiting for a compression
  // under way; the two values always belong together.
  struct State {
    bool IsCompressed = false;
    int64_t CompressedSize = 0;
  };
  State Snapshot() const;

  // Lock held.
  bool IsCompressed() const { return isCompressed; }
  int64_t CompressedSize() const { return compressedSize; }
  std::string OutputPath() const;
  std::string OriginalImagePath() const;
  std::string CompressedImagePath() const;

  // Take the lock themselves, for their whole run (Compress runs the external tools under it).
  util::Error Compress();
  util::Error Restore();
  // The path of a PNG thumbnail of the untouched image, made on the first call and cached. When only
  // writing the file failed, its path comes with the error.
  std::pair<std::string, util::Error> ThumbnailImagePath();

 private:
  friend class TaskManager;
  friend class TaskImagePeer;  // tests
  friend std::shared_ptr<TaskImage> NewTaskImage(std::string path, int64_t size);

  // Lock held, for all of these.
  const Option& currentOption() const;
  bool isReplacing() const;
  bool isReplacingWithDifferentFormat() const;
  util::Error backup();
  util::Error unbackup();
  util::Error dropBackup();
  util::Error compressToOutput(const std::string& format);
  void setCompressed(bool compressed, int64_t size);

  mutable std::mutex mu;
  // Guarded by mu.
  bool isCompressed = false;
  int64_t compressedSize = 0;
  std::string backupPath;     // the untouched file's copy in the cache; empty when there is none
  std::string thumbnailPath;  // set once the thumbnail file was written
  std::shared_ptr<const Option> option;  // the option of the last queueing; null until then

  // Written under mu by setCompressed, read by Snapshot without it: the size shifted left by one, with
  // IsCompressed in the low bit, so both change in one store. File sizes never come near 2^62.
  std::atomic<int64_t> published{0};
};

}  // namespace task
