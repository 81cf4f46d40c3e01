#include "web/image_listing.h"

#include <algorithm>

#include "http/json_writer.h"

namespace web {

namespace {

// Images per chunk: small enough that a change re-encodes little, large enough that the bookkeeping is
// negligible.
constexpr std::size_t kChunk = 256;
constexpr std::string_view kHead = "{\"files\":[";
constexpr std::string_view kTail = "]}";

// What an image's entry shows of its state: the compressed size, or -1 while not compressed.
int64_t Shown(const task::TaskImage& image) {
  const task::TaskImage::State state = image.Snapshot();
  return state.IsCompressed ? state.CompressedSize : -1;
}

void WriteImage(http::JsonWriter& json, const task::TaskImage& image, int64_t shown) {
  json.BeginObject();
  if (shown >= 0) json.Field("compressedSize", shown);
  json.Field("id", image.ID());
  json.Field("originalSize", image.OriginalSize);
  json.Field("path", image.Path);
  json.EndObject();
}

}  // namespace

void JsonableTaskImages(const std::vector<task::ImagePtr>& images, std::string& json) {
  std::size_t size = json.size() + 2;
  for (const task::ImagePtr& image : images) size += image->Path.size() + 96;
  json.reserve(size);
  http::JsonWriter writer(json);
  writer.BeginArray();
  for (const task::ImagePtr& image : images) WriteImage(writer, *image, Shown(*image));
  writer.EndArray();
}

std::shared_ptr<const std::string> ImageListing::Body(const task::ImageList& images) {
  std::scoped_lock lock(mu_);
  const std::vector<task::ImagePtr>& list = *images;
  const bool sameImages = images_.lock() == images && body_;
  std::vector<bool> stale((list.size() + kChunk - 1) / kChunk, !sameImages);
  if (!sameImages) shown_.assign(list.size(), -1);
  bool anyStale = !sameImages;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const int64_t shown = Shown(*list[i]);
    if (shown == shown_[i] && sameImages) continue;
    shown_[i] = shown;
    stale[i / kChunk] = true;
    anyStale = true;
  }
  if (!anyStale) return body_;

  // Chunks that did not change are copied from the last body as they are.
  auto body = std::make_shared<std::string>();
  body->reserve(body_ && sameImages ? body_->size() + 64 * kChunk : kHead.size() + list.size() * 128);
  *body += kHead;
  std::vector<std::size_t> starts(stale.size() + 1);
  for (std::size_t chunk = 0; chunk < stale.size(); ++chunk) {
    starts[chunk] = body->size();
    if (stale[chunk]) {
      EncodeChunk(list, chunk, *body);
    } else {
      body->append(*body_, chunkStarts_[chunk], chunkStarts_[chunk + 1] - chunkStarts_[chunk]);
    }
  }
  starts.back() = body->size();
  *body += kTail;
  images_ = images;
  chunkStarts_ = std::move(starts);
  body_ = std::move(body);
  return body_;
}

// Lock held. The images of one chunk, each with its state as shown_ holds it, with the comma that
// separates it from the chunk before: chunks are joined as text, so each writer starts mid-array.
void ImageListing::EncodeChunk(const std::vector<task::ImagePtr>& list, std::size_t chunk, std::string& out) const {
  for (std::size_t i = chunk * kChunk; i < std::min(list.size(), (chunk + 1) * kChunk); ++i) {
    if (i > 0) out += ',';
    http::JsonWriter writer(out);
    WriteImage(writer, *list[i], shown_[i]);
  }
}

}  // namespace web
