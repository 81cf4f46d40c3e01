#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "task/task_manager.h"
#include "base/mutex.h"
#include "web/listing_pieces.h"

namespace web {

// Appends the JSON array of the images' forms to json, in the given order: objects with "compressedSize"
// (only while the image is compressed), "id", "originalSize", "outputPath" (while compressed into another
// file than the image), "path", "score" (of a compressed image, once measured), "reason" and "state"
// ("kept" or "failed") when its last compression did not leave a result, and "undoable": false for a
// compressed image whose original was dropped. Written straight to text, since
// a listing may hold a hundred thousand images.
void JsonableTaskImages(const std::vector<task::ImagePtr>& images, std::string& json);

// The answer body of GET "/images", {"files":[...]}, kept from one request to the next and shared by
// every request and thread until the list or an image's state changes. A renewal re-encodes only the
// images that are new or whose state changed, copying the others' text from the last body, so listing a
// large registry mostly costs its sending, also right after a removal or while a batch of compressions
// changes a few images at a time. Given the change count read before the list (TaskManager's
// CountedImageList), a body that nothing changed since is recognised without reading any image's state;
// without it, every state is compared. Any thread: a request whose list the kept body describes never
// waits, whatever renewal runs meanwhile; one renewal at a time. The gzip form of a body is made once, for
// the first request that asks for it, and shared the same way; once a body had one, its renewals deflate
// again only the pieces of the body that changed.
class ImageListing {
 public:
  using Text = std::shared_ptr<const std::string>;
  Text Body(const task::ImageList& images, std::optional<uint64_t> changes = {}) EXCLUDES(mu_);
  Text Body(const task::CountedImages& counted) EXCLUDES(mu_) { return Body(counted.Images, counted.Changes); }
  // The same body gzipped; null when it could not be made (the failure is logged).
  Text GzippedBody(const task::ImageList& images, std::optional<uint64_t> changes = {}) EXCLUDES(mu_);
  Text GzippedBody(const task::CountedImages& counted) EXCLUDES(mu_) {
    return GzippedBody(counted.Images, counted.Changes);
  }
  // Brings the kept body, and its gzip form when the last one had it, up to date with images ahead of
  // the next request, when one was asked for before: a page lists its images again right after it
  // changed them.
  void Refresh(const task::CountedImages& counted) EXCLUDES(mu_);

 private:
  // One encoding of a list: the latest change count at which it was known to show every state of the
  // list (raised by whichever request finds so; kNoCount when none), what each image's entry shows of its
  // state, where each entry begins in the body (and, last, where one more would begin: one past the
  // body's end before "]}"), the body, and its gzip form once asked for (made under GzipMu, read
  // without it) with the pieces it was put together from (written before Gzipped is set, by the renewal
  // that carries pieces over from the last encoding or under GzipMu; only read once it is). The bodies
  // handed out share the ownership of their encoding.
  static constexpr uint64_t kNoCount = UINT64_MAX;
  struct Encoding {
    task::ImageList Images;
    mutable std::atomic<uint64_t> CurrentAt{kNoCount};
    std::vector<uint64_t> Shown;
    std::vector<std::size_t> Starts;
    std::string Body;
    mutable base::Mutex GzipMu;
    mutable std::atomic<Text> Gzipped;
    mutable ListingPieces Pieces;
  };
  using EncodingPtr = std::shared_ptr<const Encoding>;

  // Where the last encoding that nobody holds any more waits for the next renewal to write over it: its
  // pages are in memory already, where fresh ones would each cost a page fault (megabytes take long to
  // touch anew), and the allocator would keep that much either way. Any thread.
  class Recycler {
   public:
    void Keep(Encoding* encoding) EXCLUDES(mu_);
    std::unique_ptr<Encoding> Take() EXCLUDES(mu_);

   private:
    base::Mutex mu_;
    std::unique_ptr<Encoding> spare_ GUARDED_BY(mu_);
  };

  // The encoding that shows images as they are: the kept one, or one renewed from it.
  EncodingPtr Current(const task::ImageList& images, std::optional<uint64_t> changes) EXCLUDES(mu_);
  // The encoding's gzip form, made at the first call.
  static Text GzipOf(const Encoding& encoding);
  // Whether the encoding shows images as they are: at once when nothing changed since it was known to;
  // else by comparing every state, and then it is known to at changes.
  static bool Describes(const Encoding& encoding, const task::ImageList& images, std::optional<uint64_t> changes);
  // Encodes images into next, copying what it can from the last encoding.
  static void Encode(const task::ImageList& images, std::optional<uint64_t> changes, const Encoding* last,
                     Encoding& next);

  const std::shared_ptr<Recycler> recycler_ = std::make_shared<Recycler>();
  base::Mutex mu_;                     // held by the one renewal under way
  std::atomic<EncodingPtr> encoding_;  // the last one made, read without the lock
};

}  // namespace web
