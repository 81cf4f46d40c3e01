#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "task/task_manager.h"

namespace web {

// Appends the JSON array of the images' forms to json, in the given order: objects with "compressedSize"
// (only while the image is compressed), "id", "originalSize" and "path". Written straight to text, since
// a listing may hold a hundred thousand images.
void JsonableTaskImages(const std::vector<task::ImagePtr>& images, std::string& json);

// The answer body of GET "/images", {"files":[...]}, kept from one request to the next: re-encoded only
// where images changed since, so listing a large registry mostly costs its sending, also while a batch
// of compressions changes a few images at a time. Any thread; one rebuild at a time.
class ImageListing {
 public:
  std::shared_ptr<const std::string> Body(const task::ImageList& images);

 private:
  void EncodeChunk(const std::vector<task::ImagePtr>& list, std::size_t chunk, std::string& out) const;

  std::mutex mu_;
  // Guarded by mu_: the registry's list that body_ describes, what each image's entry showed of its
  // state, and where each chunk of images begins in body_.
  std::weak_ptr<const std::vector<task::ImagePtr>> images_;
  std::vector<int64_t> shown_;
  std::vector<std::size_t> chunkStarts_;
  std::shared_ptr<const std::string> body_;
};

}  // namespace web
